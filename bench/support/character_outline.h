#pragma once

// What the benchmarks that compare written ink with a character's calligraphy share: the
// filled outline of a character from the stroke-order data, and a stroke text written
// through armsim's motion and a brush onto its ink sheet, both in the stroke file's box as
// the controller lays it onto the paper.

#include "glyphs/stroke_parser.h"
#include "sheet_render.h"
#include "tests/support/written_sheet.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <stdexcept>
#include <vector>

namespace bench_outline {

// The stroke-order data's box (1024 units, y up, top at 900) in the stroke file's box
// (x 15..135, y 10..130), and the file mapped onto the paper (a half turn).
inline constexpr double source_scale = 120.0 / 1024.0;
inline QPointF source_to_paper(double sx, double sy) {
    const double fx = 15 + sx * source_scale;
    const double fy = 10 + (sy + 124) * source_scale;
    return QPointF(WORK_SPACE_X / 2 - fx, WORK_SPACE_Y - fy);
}

// The writing area with a margin, for ink that spills over the box.
inline const armsim::PaperArea area{-70, 70, -435, -295};
inline constexpr double scale = 4; // pixels per unit

[[noreturn]] inline void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

inline QString read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// One SVG outline of absolute M, L, Q, C and Z commands, in paper coordinates.
inline QPainterPath outline_path(const QString& svg) {
    static const QRegularExpression token(QStringLiteral("[A-Za-z]|-?\\d+(?:\\.\\d+)?"));
    std::vector<QString> tokens;
    for (auto it = token.globalMatch(svg); it.hasNext();)
        tokens.push_back(it.next().captured());
    QPainterPath path;
    std::size_t i = 0;
    const auto point = [&]() {
        if (i + 2 > tokens.size())
            fail(QStringLiteral("outline ends early: %1").arg(svg));
        const double x = tokens[i].toDouble(), y = tokens[i + 1].toDouble();
        i += 2;
        return source_to_paper(x, y);
    };
    while (i < tokens.size()) {
        const QString command = tokens[i++];
        if (command == QLatin1String("M")) {
            path.moveTo(point());
        } else if (command == QLatin1String("L")) {
            path.lineTo(point());
        } else if (command == QLatin1String("Q")) {
            const QPointF c = point();
            path.quadTo(c, point());
        } else if (command == QLatin1String("C")) {
            const QPointF c1 = point();
            const QPointF c2 = point();
            path.cubicTo(c1, c2, point());
        } else if (command == QLatin1String("Z")) {
            path.closeSubpath();
        } else {
            fail(QStringLiteral("outline command %1 unknown").arg(command));
        }
    }
    return path;
}

// The filled outline of a character: which pixels of the area it covers.
inline std::vector<bool> outline_pixels(const QString& package, const QString& character, int width,
                                        int height) {
    const QString file = QDir(package).filePath(character + QStringLiteral(".json"));
    const QJsonDocument doc = QJsonDocument::fromJson(read_text(file).toUtf8());
    const QJsonArray strokes = doc.object().value(QStringLiteral("strokes")).toArray();
    if (strokes.isEmpty())
        fail(QStringLiteral("%1: no outline").arg(file));
    QImage image(width, height, QImage::Format_Grayscale8);
    image.fill(0);
    QPainter painter(&image);
    // Paper to pixels as the ink is drawn: column toward -x, row toward +y.
    painter.setTransform(QTransform(-scale, 0, 0, scale, area.max_x * scale, -area.min_y * scale));
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    for (const QJsonValue& stroke : strokes) {
        QPainterPath path = outline_path(stroke.toString());
        path.setFillRule(Qt::WindingFill);
        painter.drawPath(path);
    }
    painter.end();
    std::vector<bool> inside(std::size_t(width) * std::size_t(height));
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            inside[std::size_t(row) * width + col] = image.constScanLine(row)[col] > 127;
    return inside;
}

// The stroke text written by armsim as one character at table position 0 (the brush
// mounted soaked), its ink on the writing area.
inline armsim::InkCoverage ink_of(const QString& text, const armsim::Brush& brush = {}) {
    const armsim::InkSheet sheet = written_sheet::write({text}, brush);
    armsim::InkCoverage coverage(area, scale);
    for (const armsim::InkTrace& trace : sheet.traces(0))
        coverage.draw(trace);
    return coverage;
}

// Intersection over union of the ink and the filled outline.
inline double ink_outline_iou(const armsim::InkCoverage& ink, const std::vector<bool>& outline) {
    long both = 0, either = 0;
    for (int row = 0; row < ink.height(); ++row) {
        for (int col = 0; col < ink.width(); ++col) {
            const bool i = ink.at(col, row) >= 0.5f;
            const bool o = outline[std::size_t(row) * ink.width() + col];
            both += i && o;
            either += i || o;
        }
    }
    return either > 0 ? double(both) / double(either) : 0;
}

} // namespace bench_outline
