#pragma once

// "检查作品…": the operator chooses a photo of the line written last; each
// character found on it is shown beside its overlap with its outline, its
// weakest strokes marked red, and the figures go to the log.

#include "images/sheet_score.h"
#include "ui/popout.h"

#include <QString>
#include <QStringList>

class QGridLayout;
class QScrollArea;

class WorkCheckDialog : public PopoutDialog {
    Q_OBJECT
public:
    // The line as written: its characters (for the labels) and its glyphs.
    WorkCheckDialog(QStringList characters, WrittenLine line);

    // Scores the photo at `path`; one that cannot be read is refused with a
    // message that says why.
    void read_photo(const QString& path);
    // The score shown, empty before a photo was read.
    const SheetScore& score() const { return shown; }

public slots:
    void choose_photo();
    void close_dialog();

private:
    void initUI();
    void show_score();

    const QStringList characters;
    const WrittenLine line;
    SheetScore shown;
    QWidget* results = nullptr;
    QGridLayout* grid = nullptr;
    QPushButton* pushButton = nullptr;   // 关闭
    QPushButton* pushButton_2 = nullptr; // 选择照片…
};
