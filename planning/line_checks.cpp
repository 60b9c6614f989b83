#include "planning/line_checks.h"

#include "glyphs/stroke_parser.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"

#include <QRegularExpression>

#include <algorithm>

std::vector<int> next_line_of(const std::vector<int>& chosen, bool upper_line, int upper_length) {
    const auto split =
        chosen.begin() +
        std::min<size_t>(chosen.size(), static_cast<size_t>(std::max(0, upper_length)));
    if (upper_line)
        return {chosen.begin(), split};
    return {split, chosen.end()};
}

std::vector<double> table_positions(int characters, double spacing) {
    std::vector<double> positions;
    for (int i = 0; i < characters; ++i)
        positions.push_back(spacing * i);
    return positions;
}

std::optional<std::array<double, 3>> position_of(const QString& text) {
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList parts = text.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return std::nullopt;
    std::array<double, 3> xyz{};
    for (int i = 0; i < 3; ++i) {
        const std::optional<double> value = field_number(parts[i]);
        if (!value)
            return std::nullopt;
        xyz[static_cast<size_t>(i)] = *value;
    }
    return xyz;
}

std::optional<QString> line_refusal(int characters, const QString& spacing_text,
                                    const QString& down_height_text) {
    const std::optional<double> spacing = field_number(spacing_text);
    if (!spacing)
        return QStringLiteral("滑动台距离须为数字");
    for (const double position : table_positions(characters, *spacing)) {
        if (position < 0 || position > sliding_table_max_position)
            return QStringLiteral("滑动台范围在0-1200");
    }
    if (!field_number(down_height_text))
        return QStringLiteral("下降高度须为数字");
    return std::nullopt;
}

QStringList line_warnings(const QString& down_height_text, const std::array<double, 3>& ink_stone) {
    QStringList warnings;
    const double zero_height = ArmState::zero_position[2];
    const std::optional<double> down = field_number(down_height_text);
    if (down && *down >= zero_height) {
        warnings << QStringLiteral("下降高度%1不低于零点高度%2，笔将悬空写字，确定开始吗?")
                        .arg(down_height_text.trimmed())
                        .arg(zero_height);
    }
    const auto [x, y, z] = ink_stone;
    if (x >= paper_min_x && x <= paper_max_x && y >= paper_min_y && y <= paper_max_y) {
        warnings << QStringLiteral("砚台位置%1 %2 %3在纸面上方，确定开始吗?").arg(x).arg(y).arg(z);
    }
    return warnings;
}
