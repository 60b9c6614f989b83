#include "glyphs/stroke_parser.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Optional minus sign, digits, optional decimal point and fraction.
std::optional<double> coordinate(const QString& token) {
    static const QRegularExpression decimal(
        QStringLiteral("^-?(?:[0-9]+(?:\\.[0-9]*)?|\\.[0-9]+)$"));
    if (!decimal.match(token).hasMatch())
        return std::nullopt;
    return token.toDouble();
}

// A line end at the very end of the piece closes its last line and opens none.
QStringList lines_of(const QString& piece) {
    static const QRegularExpression line_end(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = piece.split(line_end);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

struct Mapper {
    double down_height;

    // Maps one line's coordinate tokens; an empty third token is a missing z
    // only where `empty_z_allowed`.
    std::optional<PathPoint> map(const QStringList& coords, bool empty_z_allowed,
                                 QString& error) const {
        if (coords.size() < 2) {
            error = QStringLiteral("fewer than two coordinates");
            return std::nullopt;
        }
        if (coords.size() > 3) {
            error = QStringLiteral("more than three coordinates");
            return std::nullopt;
        }
        const std::optional<double> x = coordinate(coords[0]), y = coordinate(coords[1]);
        if (!x || !y) {
            error = QStringLiteral("a coordinate is no number");
            return std::nullopt;
        }
        PathPoint point;
        point.x = WORK_SPACE_X / 2 - *x;
        point.y = WORK_SPACE_Y - *y;
        if (coords.size() == 2 || (empty_z_allowed && coords[2].isEmpty())) {
            point.z = down_height - depth_without_z;
            return point;
        }
        const std::optional<double> z = coordinate(coords[2]);
        if (!z) {
            error = QStringLiteral("the height is no number");
            return std::nullopt;
        }
        point.z = *z + (down_height - down_height2_value);
        return point;
    }
};

StrokeParse failed(const QString& why, int line, const QString& text) {
    return {std::nullopt, QStringLiteral("stroke line %1 '%2': %3").arg(line).arg(text, why)};
}

} // namespace

std::optional<double> field_number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

StrokeParse parse_stroke(const QString& stroke_text, const QString& down_height_text) {
    const std::optional<double> down_height = field_number(down_height_text);
    if (!down_height)
        return {std::nullopt,
                QStringLiteral("down height '%1' is no number").arg(down_height_text)};
    const Mapper mapper{*down_height};
    StrokePath path;
    bool started = false;
    const QStringList lines = lines_of(stroke_text);
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        line.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        QStringList tokens = line.split(QLatin1Char(' '));
        const QString kind = tokens.takeFirst();
        const bool start_line = kind.isEmpty();
        if (!start_line && kind != QLatin1String("l"))
            continue;
        QString error;
        const std::optional<PathPoint> point = mapper.map(tokens, !start_line, error);
        if (!point)
            return failed(error, i + 1, lines[i]);
        if (start_line) {
            path.start_point_coor = {point->x, point->y, point->z};
            started = true;
        }
        path.points.push_back(*point);
    }
    // Without a start the arm would get points with no path begun.
    if (!started)
        return {std::nullopt, QStringLiteral("stroke has no start line")};
    return {std::move(path), QString()};
}
