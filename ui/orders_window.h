#pragma once

// The window of orders: the queue (add, import a CSV file, move, remove,
// hold), taking orders on and off, "换纸完成" between sheets, automatic paper
// feed, and the history of written orders.

#include <QWidget>

class OrdersRunner;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QPushButton;
class QTableWidget;
struct TypedCoupletLimits;

class OrdersWindow : public QWidget {
    Q_OBJECT
public:
    OrdersWindow(OrdersRunner& runner, std::function<TypedCoupletLimits()> limits,
                 QWidget* parent = nullptr);

    // Reads a CSV file into the queue: its bad rows (and a refusal of the whole
    // file) are shown; the good rows are queued. The number queued.
    int import_csv_file(const QString& path);

public slots:
    void show_state();

private:
    void add_typed();
    void choose_csv_file();
    // The id of the selected order; empty when none.
    QString selected_id() const;
    void move_selected(int by);
    void remove_selected();
    void hold_selected();

    OrdersRunner& runner;
    std::function<TypedCoupletLimits()> limits;
    QTableWidget* queue_table;
    QTableWidget* history_table;
    QLineEdit* upper_edit;
    QLineEdit* lower_edit;
    QLineEdit* scroll_edit;
    QSpinBox* size_box;
    QLineEdit* recipient_edit;
    QLineEdit* name_edit;
    QPushButton* taking_button;
    QPushButton* paper_button;
    QCheckBox* auto_feed_box;
    QLabel* status_label;
};
