#pragma once

// The main window's form (Ui_MainWindow); the file keeps the name of the form
// file it stands for, untitled.

#include <QRect>
#include <QSize>
#include <QString>

class QAction;
class GrowthLayout;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMainWindow;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;
class QWidget;

// The main window's form: creates and places every widget under its object name.
// At its default size every widget stands at the form's rectangle; a larger
// window widens and heightens the picture frame, and the controls right of it
// and below it move along with its edges.
class Ui_MainWindow {
public:
    // The window's default size, which is also the least it takes.
    static QSize default_size() { return {1022, 692}; }

    QWidget* centralwidget = nullptr;
    QComboBox* comboBox = nullptr;
    QPushButton* pushButton_15 = nullptr;
    QPushButton* pushButton_16 = nullptr;
    QPushButton* pushButton_17 = nullptr;
    QPushButton* pushButton_19 = nullptr;
    QPushButton* pushButton_21 = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QFrame* line = nullptr;
    QFrame* line_2 = nullptr;
    QWidget* widget = nullptr;
    QPushButton* pushButton = nullptr;
    QPushButton* pushButton_2 = nullptr;
    QPushButton* pushButton_3 = nullptr;
    QPushButton* pushButton_4 = nullptr;
    QPushButton* pushButton_5 = nullptr;
    QPushButton* pushButton_6 = nullptr;
    QPushButton* pushButton_7 = nullptr;
    QPushButton* pushButton_8 = nullptr;
    QPushButton* pushButton_9 = nullptr;
    QPushButton* pushButton_10 = nullptr;
    QFrame* frame = nullptr;
    QPlainTextEdit* plainTextEdit = nullptr;
    QPushButton* pushButton_13 = nullptr;
    QLineEdit* lineEdit = nullptr;
    QPushButton* pushButton_18 = nullptr;
    QLineEdit* lineEdit_3 = nullptr;
    QPushButton* pushButton_20 = nullptr;
    QLineEdit* lineEdit_4 = nullptr;
    QPushButton* pushButton_14 = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QMenuBar* menubar = nullptr;
    QMenu* menu_2 = nullptr;
    QAction* action = nullptr;
    QAction* action_2 = nullptr;
    QStatusBar* statusbar = nullptr;
    // Lays out the central widget's children.
    GrowthLayout* form_layout = nullptr;

    // Builds the widgets, then calls retranslateUi.
    void setupUi(QMainWindow* MainWindow);
    // Sets the texts, the window title and the icon.
    void retranslateUi(QMainWindow* MainWindow);
    // "Rozovoreziz X.Y.Z" from the installed software version file.
    QString get_version_name() const;

    // Lays out a widget below the picture where it stands now, as the rectangle
    // of the default size: it keeps its size and moves down with the picture's
    // lower edge.
    void place_below_picture(QWidget* widget);

    // The couplet buttons in table order.
    QPushButton* couplet_button(int index) const;
};
