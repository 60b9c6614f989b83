#include "layout/set_layout.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace {

// Paper around the characters, as a share of their size.
constexpr double paper_margin_share = 0.3;
// Between a line and its inscription column, as a share of the inscription's size.
constexpr double column_gap_share = 0.5;
// Between the signature and the seal's space, likewise.
constexpr double seal_gap_share = 0.25;
// A character that is not a strip's first stands off the table's zero: a
// character at zero begins a new strip of paper.
constexpr double least_follow_on_position = 1;

QVector<uint> characters_of(const QString& text) {
    return text.toUcs4();
}

QString size_text(double size) {
    return QString::number(size, 'f', 0);
}

struct Builder {
    SetLayout layout;
    QString refusal;

    bool refuse(const QString& why) {
        if (refusal.isEmpty())
            refusal = why;
        return false;
    }

    SetStrip& strip(StripKind kind, double hung_turn = 0) {
        layout.strips.push_back(SetStrip{});
        layout.strips.back().kind = kind;
        layout.strips.back().hung_turn = hung_turn;
        return layout.strips.back();
    }

    void place(uint character, double position, double x, double y, double size, double turn) {
        PlacedCharacter placed;
        placed.character = character;
        placed.strip = static_cast<int>(layout.strips.size()) - 1;
        placed.table_position = position;
        placed.x = x;
        placed.y = y;
        placed.size = size;
        placed.turn = turn;
        layout.strips.back().characters.push_back(static_cast<int>(layout.characters.size()));
        layout.characters.push_back(placed);
    }

    // A character of the given size at this place on the paper: the table stands
    // so that its box is centred across the area where it can be.
    bool place_on_paper(uint character, double x, double paper_y, double size) {
        double position = std::max(least_follow_on_position, area_centre_y - paper_y);
        double y = paper_y + position;
        if (y + size / 2 > area_max_y || y - size / 2 < area_min_y || position > table_reach)
            return refuse(QStringLiteral("落款的位置超出了书写范围"));
        place(character, position, x, y, size, 0);
        return true;
    }

    // The paper around everything on the strip.
    void close_strip(double margin) {
        SetStrip& s = layout.strips.back();
        QRectF around;
        for (int index : s.characters) {
            const PlacedCharacter& c = layout.characters[static_cast<std::size_t>(index)];
            // A turned box reaches as far as its corners.
            const double turn = c.turn * M_PI / 180;
            const double half = c.size / 2 * (std::abs(std::cos(turn)) + std::abs(std::sin(turn)));
            const QRectF box(c.x - half, c.paper_y() - half, 2 * half, 2 * half);
            around = around.isNull() ? box : around.united(box);
        }
        if (s.seal)
            around = around.united(*s.seal);
        s.paper = around.adjusted(-margin, -margin, margin, margin);
    }
};

bool size_in_range(Builder& b, const QString& name, double size) {
    if (!(size >= least_character_size && size <= full_character_size))
        return b.refuse(
            QStringLiteral("%1的字号须在%2到%3之间")
                .arg(name, size_text(least_character_size), size_text(full_character_size)));
    return true;
}

double step_for(const SetRequest& request, double size) {
    return request.spacing * size / full_character_size;
}

// One line with its inscription column, if any: the recipient at the top to the
// right of the upper line, the signature at the foot to the left of the lower line.
bool lay_line(Builder& b, const SetRequest& request, bool upper) {
    const QVector<uint> text = characters_of(upper ? request.upper : request.lower);
    const QVector<uint> inscription = characters_of(upper ? request.recipient : request.signature);
    const QString name = upper ? QStringLiteral("上联") : QStringLiteral("下联");
    const double size = request.line_size;
    const double step = step_for(request, size);
    const double last = step * (text.size() - 1);
    if (last > table_reach)
        return b.refuse(QStringLiteral("%1有%2个字，字号%3时滑动台放不下（最远%4）")
                            .arg(name)
                            .arg(text.size())
                            .arg(size_text(size), size_text(table_reach)));
    b.strip(upper ? StripKind::upper_line : StripKind::lower_line);
    const double small = inscription_size_for(request);
    const double gap = small * column_gap_share;
    const double width = inscription.isEmpty() ? size : size + gap + small;
    if (width > area_max_x - area_min_x) {
        const double largest =
            (area_max_x - area_min_x) / (1 + (1 + column_gap_share) * small / size);
        return b.refuse(QStringLiteral("%1旁放不下落款：字号请不大于%2")
                            .arg(name, size_text(std::floor(largest))));
    }
    const double left = area_centre_x - width / 2;
    const double line_x =
        upper || inscription.isEmpty() ? left + size / 2 : left + width - size / 2;
    for (int i = 0; i < text.size(); ++i)
        b.place(text[i], step * i, line_x, area_centre_y, size, 0);
    const double top = area_centre_y + size / 2;
    const double bottom = area_centre_y - last - size / 2;
    if (!inscription.isEmpty()) {
        const double small_step = step_for(request, small);
        const double column_x = upper ? left + width - small / 2 : left + small / 2;
        const double seal = upper ? 0 : small * (1 + seal_gap_share);
        const double length = small_step * (inscription.size() - 1) + small + seal;
        if (length > top - bottom)
            return b.refuse(
                QStringLiteral("%1比%2长，请少写几个字或把落款字号改小")
                    .arg(upper ? QStringLiteral("上款") : QStringLiteral("下款"), name));
        const double first_y = upper ? top - small / 2 : bottom + length - small / 2;
        for (int k = 0; k < inscription.size(); ++k)
            if (!b.place_on_paper(inscription[k], column_x, first_y - small_step * k, small))
                return false;
        if (!upper)
            b.layout.strips.back().seal = QRectF(column_x - small / 2, bottom, small, small);
    }
    b.close_strip(size * paper_margin_share);
    return true;
}

// The scroll: a column along the table, every character turned a quarter to the
// left, so that hung with its far end to the right it reads from the right.
bool lay_scroll(Builder& b, const SetRequest& request) {
    const QVector<uint> text = characters_of(request.scroll);
    if (text.size() < 2 || text.size() > 8)
        return b.refuse(QStringLiteral("横批须有2到8个字"));
    const double size = request.scroll_size;
    const double step = step_for(request, size);
    if (step * (text.size() - 1) > table_reach)
        return b.refuse(QStringLiteral("横批有%1个字，字号%2时滑动台放不下")
                            .arg(text.size())
                            .arg(size_text(size)));
    b.strip(StripKind::scroll, 90);
    for (int i = 0; i < text.size(); ++i)
        b.place(text[i], step * i, area_centre_x, area_centre_y, size, 90);
    b.close_strip(size * paper_margin_share);
    return true;
}

bool lay_square(Builder& b, const SetRequest& request) {
    const double size = request.square_size;
    const bool diamond = request.square == SquareStyle::diamond;
    // Turned, the box reaches with its corners.
    const double largest =
        diamond ? (area_max_x - area_min_x) / std::sqrt(2.0) : full_character_size;
    if (size > largest + 1e-9)
        return b.refuse(QStringLiteral("斗方斜放时字号最大%1").arg(size_text(std::floor(largest))));
    b.strip(StripKind::square, diamond ? 45 : 0);
    b.place(fu_character, 0, area_centre_x, area_centre_y, size, diamond ? 45 : 0);
    b.close_strip(size * paper_margin_share);
    return true;
}

} // namespace

double inscription_size_for(const SetRequest& request) {
    const double third = request.line_size / 3;
    return std::min(third, request.inscription_size.value_or(third));
}

SetLayoutCheck lay_out_set(const SetRequest& request) {
    Builder b;
    const bool upper = !request.upper.isEmpty(), lower = !request.lower.isEmpty();
    const bool scroll = !request.scroll.isEmpty();
    const bool square = request.square != SquareStyle::none;
    if (!upper && !lower && !scroll && !square)
        b.refuse(QStringLiteral("没有要写的字"));
    else if (upper != lower)
        b.refuse(upper ? QStringLiteral("下联不能为空") : QStringLiteral("上联不能为空"));
    else if (!request.recipient.isEmpty() && !upper)
        b.refuse(QStringLiteral("上款写在上联旁，请先填写对联"));
    else if (!request.signature.isEmpty() && !lower)
        b.refuse(QStringLiteral("下款写在下联旁，请先填写对联"));
    else if (request.inscription_size && !(*request.inscription_size > 0))
        b.refuse(QStringLiteral("落款的字号须大于0"));
    const bool sized = b.refusal.isEmpty() &&
                       (!upper || size_in_range(b, QStringLiteral("对联"), request.line_size)) &&
                       (!scroll || size_in_range(b, QStringLiteral("横批"), request.scroll_size)) &&
                       (!square || size_in_range(b, QStringLiteral("斗方"), request.square_size));
    if (sized && !(request.spacing > 0))
        b.refuse(QStringLiteral("字距须大于0"));
    if (b.refusal.isEmpty() &&
        (!upper || (lay_line(b, request, true) && lay_line(b, request, false))) &&
        (!scroll || lay_scroll(b, request)) && (!square || lay_square(b, request)))
        return {std::move(b.layout), {}};
    return {std::nullopt, b.refusal};
}

std::vector<std::vector<int>> job_lines(const SetLayout& layout) {
    std::vector<std::vector<int>> lines;
    for (std::size_t k = 0; k < layout.strips.size(); ++k) {
        if (k < 2)
            lines.emplace_back();
        const std::vector<int>& c = layout.strips[k].characters;
        lines.back().insert(lines.back().end(), c.begin(), c.end());
    }
    return lines;
}
