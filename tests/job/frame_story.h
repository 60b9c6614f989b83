#pragma once

// The frames the arm received, told as a short story: one word per command,
// runs of the same sliding-table query as one word, and each run of path
// packets as "paths N" with N the number of paths begun. Lets a test compare
// the order of a whole writing job at a glance.
#include <QString>
#include <QStringList>

namespace frame_story {

inline QList<int> bytes_of(const QString& hex) {
    QList<int> bytes;
    for (const QString& b : hex.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        bytes << b.toInt(nullptr, 16);
    return bytes;
}

// The number field at index i as the shortest text ("-25", "91.22").
inline QString field(const QList<int>& b, int i) {
    if (i + 4 > b.size())
        return QStringLiteral("?");
    const double value = (b[i] ? -1 : 1) * (((b[i + 1] << 8) | b[i + 2]) + b[i + 3] / 100.0);
    return QString::number(value, 'g', 10);
}

inline QString word(const QString& hex) {
    const QList<int> b = bytes_of(hex);
    if (b.size() < 6)
        return QStringLiteral("short");
    const int function = b[3], control = b[4];
    if (function == 65 && control == 3)
        return QStringLiteral("c%1").arg(b[5]);
    if (function == 68 && control == 4) {
        const QString xyz = QStringLiteral("%1 %2 %3").arg(field(b, 6), field(b, 10), field(b, 14));
        return (b[5] == 3 ? QStringLiteral("to ") : QStringLiteral("by ")) + xyz;
    }
    if (function == 70 && control == 4)
        return b[5] == 1 ? QStringLiteral("path") : QStringLiteral("path-part");
    if (function == 121)
        return QStringLiteral("zero");
    if (function == 131)
        return QStringLiteral("devices?");
    if (function == 0)
        return QStringLiteral("link %1").arg(b[5]);
    if (function == 2 && control == 2)
        return QStringLiteral("version?");
    if (function == 190 && b[5] == 136) {
        const int item = b[6];
        if (control == 2)
            return item == 5 ? QStringLiteral("table at zero?") : QStringLiteral("table in place?");
        if (item == 3)
            return QStringLiteral("table enable %1").arg(b[7]);
        if (item == 4)
            return QStringLiteral("table zero");
        if (item == 6)
            return QStringLiteral("table %1").arg(field(b, 7));
    }
    return hex;
}

// The story of the given frames, in order.
inline QStringList story(const QStringList& hex) {
    QStringList words;
    int paths = 0;
    bool in_paths = false;
    const auto close_paths = [&] {
        if (in_paths)
            words << QStringLiteral("paths %1").arg(paths);
        in_paths = false;
        paths = 0;
    };
    for (const QString& frame : hex) {
        const QString w = word(frame);
        if (w == QLatin1String("path") || w == QLatin1String("path-part")) {
            in_paths = true;
            paths += w == QLatin1String("path");
            continue;
        }
        close_paths();
        if (w.endsWith(QLatin1Char('?')) && !words.isEmpty() && words.last() == w)
            continue;
        words << w;
    }
    close_paths();
    return words;
}

// One character's cycle after the table's first zero query: from the run
// signal to the table's return to zero and the query that waits for it.
inline QStringList character_cycle(const QString& position, int strokes,
                                   const QString& ink = QStringLiteral("-7.39 -237.91 91.22")) {
    return {QStringLiteral("c1"),
            QStringLiteral("to ") + ink,
            QStringLiteral("by 0 -25 11"),
            QStringLiteral("by 0 -25 20"),
            QStringLiteral("table ") + position,
            QStringLiteral("table in place?"),
            QStringLiteral("c1"),
            QStringLiteral("paths %1").arg(strokes),
            QStringLiteral("c5"),
            QStringLiteral("by 0 0 20"),
            QStringLiteral("zero"),
            QStringLiteral("table zero"),
            QStringLiteral("table at zero?")};
}

} // namespace frame_story
