#include "planning/typed_couplet.h"

#include "link/command_catalogue.h"

#include <QChar>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// Blanks, punctuation and what shows nothing: left out without a word.
bool quietly_dropped(uint c) {
    if (QChar::isSpace(c) || QChar::isPunct(c))
        return true;
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return false;
    }
}

bool kept(uint c) {
    return c >= 0x80 && !quietly_dropped(c) && QChar::category(c) != QChar::Other_NotAssigned;
}

} // namespace

QString clean_couplet_line(const QString& line) {
    QVector<uint> out;
    for (uint c : line.toUcs4())
        if (kept(c))
            out.push_back(c);
    return QString::fromUcs4(out.constData(), out.size());
}

QStringList left_out_characters(const QString& line) {
    QStringList names;
    for (uint c : line.toUcs4()) {
        if (kept(c) || quietly_dropped(c))
            continue;
        const QString name = QChar::category(c) == QChar::Other_NotAssigned
                                 ? QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0')).toUpper()
                                 : QString::fromUcs4(&c, 1);
        if (!names.contains(name))
            names << name;
    }
    return names;
}

int line_character_limit(const TypedCoupletLimits& limits) {
    int most = std::max(1, limits.max_characters);
    if (limits.spacing) {
        const double spacing = *limits.spacing;
        // Character n - 1 must land within 0 to the table's end.
        while (most > 1 &&
               (spacing * (most - 1) > sliding_table_max_position || spacing * (most - 1) < 0))
            --most;
    }
    return most;
}

TypedCoupletCheck check_typed_couplet(const QString& upper_typed, const QString& lower_typed,
                                      const TypedCoupletLimits& limits) {
    TypedCoupletCheck check;
    check.left_out = left_out_characters(upper_typed + lower_typed);
    const QString upper = clean_couplet_line(upper_typed);
    const QString lower = clean_couplet_line(lower_typed);
    if (upper.isEmpty()) {
        check.refusal = QStringLiteral("上联不能为空");
        return check;
    }
    if (lower.isEmpty()) {
        check.refusal = QStringLiteral("下联不能为空");
        return check;
    }
    const QVector<uint> upper_chars = upper.toUcs4();
    const QVector<uint> lower_chars = lower.toUcs4();
    QVector<uint> missing;
    for (uint c : upper_chars + lower_chars)
        if (!missing.contains(c) && !(limits.has_strokes && limits.has_strokes(c)))
            missing.push_back(c);
    if (!missing.isEmpty()) {
        QStringList names;
        for (uint c : missing)
            names << QString::fromUcs4(&c, 1);
        check.refusal = QStringLiteral("没有这些字的笔画数据：") + names.join(QStringLiteral("、"));
        if (!limits.missing_note.isEmpty())
            check.refusal += QLatin1Char('\n') + limits.missing_note;
        return check;
    }
    const int most = line_character_limit(limits);
    const auto too_long = [&](const QString& name, int length) {
        QString text = QStringLiteral("%1有%2个字，每联最多%3个字").arg(name).arg(length).arg(most);
        if (most < std::max(1, limits.max_characters))
            text += QStringLiteral("（字距%1时滑动台只能放%2个字）")
                        .arg(QString::number(*limits.spacing))
                        .arg(most);
        return text;
    };
    if (upper_chars.size() > most) {
        check.refusal = too_long(QStringLiteral("上联"), upper_chars.size());
        return check;
    }
    if (lower_chars.size() > most) {
        check.refusal = too_long(QStringLiteral("下联"), lower_chars.size());
        return check;
    }
    TypedCouplet couplet;
    couplet.upper = upper;
    couplet.lower = lower;
    for (uint c : upper_chars + lower_chars)
        couplet.glyphs.push_back(static_cast<int>(c));
    couplet.upper_length = upper_chars.size();
    check.couplet = couplet;
    return check;
}
