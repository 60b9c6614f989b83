#pragma once

#include <QMutex>
#include <QString>

// Copies of the down-height and spacing fields that the writing job reads from
// its own thread; the GUI thread brings them up to date at every change of the
// fields' texts, so the job never touches a widget.
class JobSettings {
public:
    // The text of the down-height field (lineEdit).
    QString down_height() const;
    // The text of the character-spacing field (lineEdit_2).
    QString spacing() const;
    // Replaces the down-height copy (GUI thread).
    void set_down_height(const QString& text);
    // Replaces the spacing copy (GUI thread).
    void set_spacing(const QString& text);

private:
    mutable QMutex mutex;
    QString down_height_text;
    QString spacing_text;
};
