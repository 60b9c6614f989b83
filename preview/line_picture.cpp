#include "preview/line_picture.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

constexpr double margin_px = 6; // frame colour around the strip

// The band between two discs: the convex hull of both, less the discs.
QPolygonF band(QPointF a, double ra, QPointF b, double rb) {
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    if (length <= std::abs(ra - rb))
        return {}; // one disc holds the other
    const QPointF u = d / length, v(-u.y(), u.x());
    const double s = (ra - rb) / length, c = std::sqrt(std::max(0.0, 1 - s * s));
    const QPointF plus = s * u + c * v, minus = s * u - c * v;
    return QPolygonF({a + ra * plus, b + rb * plus, b + rb * minus, a + ra * minus});
}

} // namespace

LinePicture::LinePicture(LineInk line, QSize logical_size, qreal pixel_ratio,
                         PreviewColours colours)
    : line_(std::move(line)), logical_size_(logical_size), pixel_ratio_(pixel_ratio),
      colours_(colours) {
    const double width = logical_size.width() * pixel_ratio - 2 * margin_px * pixel_ratio;
    const double height = logical_size.height() * pixel_ratio - 2 * margin_px * pixel_ratio;
    const QRectF& paper = line_.paper;
    const double scale = std::max(0.0, std::min(width / std::max(paper.width(), 1.0),
                                                height / std::max(paper.height(), 1.0)));
    const double strip_w = paper.width() * scale, strip_h = paper.height() * scale;
    const double left = (logical_size.width() * pixel_ratio - strip_w) / 2;
    const double top = (logical_size.height() * pixel_ratio - strip_h) / 2;
    strip_px_ = QRectF(left, top, strip_w, strip_h);
    // Writer's view: column grows toward -x, row toward +y (the near side).
    view_ =
        QTransform(-scale, 0, 0, scale, left + paper.right() * scale, top - paper.top() * scale);

    for (const CharacterInk& character : line_.characters) {
        first_stroke_.push_back(static_cast<int>(shapes_.size()));
        for (const StrokeInk& stroke : character.strokes) {
            StrokeShape shape;
            for (const InkPiece& p : stroke.pieces) {
                const QPointF a = view_.map(QPointF(p.x0, p.y0));
                const QPointF b = view_.map(QPointF(p.x1, p.y1));
                const double ra = p.w0 / 2 * scale, rb = p.w1 / 2 * scale;
                shape.discs.emplace_back(a.x() - ra, a.y() - ra, 2 * ra, 2 * ra);
                shape.discs.emplace_back(b.x() - rb, b.y() - rb, 2 * rb, 2 * rb);
                QPolygonF between = band(a, ra, b, rb);
                if (!between.isEmpty())
                    shape.bands.push_back(std::move(between));
            }
            shapes_.push_back(std::move(shape));
            densities_.push_back(stroke.density);
        }
    }
    first_stroke_.push_back(static_cast<int>(shapes_.size()));
    rebuild();
}

QColor LinePicture::ink_colour(int stroke) const {
    const double d = std::clamp(densities_[static_cast<size_t>(stroke)], 0.0, 1.0);
    const QColor& p = colours_.paper;
    const QColor& i = colours_.ink;
    const auto mix = [d](int paper, int ink) {
        return int(std::lround(paper + (ink - paper) * d));
    };
    return QColor(mix(p.red(), i.red()), mix(p.green(), i.green()), mix(p.blue(), i.blue()));
}

int LinePicture::written_strokes(const LineProgress& progress) const {
    const int characters = static_cast<int>(line_.characters.size());
    if (progress.character >= characters)
        return stroke_count();
    const int first = first_stroke_[static_cast<size_t>(std::max(0, progress.character))];
    const int own = first_stroke_[static_cast<size_t>(std::max(0, progress.character)) + 1] - first;
    return first + std::clamp(progress.confirmed, 0, own);
}

void LinePicture::draw(QPainter& painter, const StrokeShape& shape, const QColor& colour) const {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    for (const QPolygonF& b : shape.bands)
        painter.drawPolygon(b);
    for (const QRectF& d : shape.discs)
        painter.drawEllipse(d);
}

void LinePicture::rebuild() {
    base_ = QImage(logical_size_ * pixel_ratio_, QImage::Format_ARGB32_Premultiplied);
    base_.fill(colours_.background);
    QPainter painter(&base_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(strip_px_, colours_.paper);
    for (const StrokeShape& shape : shapes_)
        draw(painter, shape, colours_.pale);
    inked_ = 0;
    const int written = written_strokes(progress_);
    for (; inked_ < written; ++inked_)
        draw(painter, shapes_[static_cast<size_t>(inked_)], ink_colour(inked_));
}

void LinePicture::set_progress(const LineProgress& progress) {
    const int written = written_strokes(progress);
    progress_ = progress;
    if (written < inked_) {
        rebuild(); // back to an earlier stroke: a new start of the line
        return;
    }
    if (written == inked_)
        return;
    QPainter painter(&base_);
    painter.setRenderHint(QPainter::Antialiasing);
    for (; inked_ < written; ++inked_)
        draw(painter, shapes_[static_cast<size_t>(inked_)], ink_colour(inked_));
}

void LinePicture::paint(QPainter& painter, QPointF at) const {
    painter.save();
    // Device pixels from here: the cached picture, then the stroke being drawn.
    painter.translate(at);
    painter.scale(1 / pixel_ratio_, 1 / pixel_ratio_);
    painter.drawImage(QPointF(0, 0), base_);
    const int current = written_strokes(progress_);
    const bool in_line = progress_.character < static_cast<int>(line_.characters.size());
    if (progress_.writing && in_line &&
        current < first_stroke_[static_cast<size_t>(progress_.character) + 1]) {
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, shapes_[static_cast<size_t>(current)], colours_.current);
    }
    painter.restore();
}

QImage LinePicture::image() const {
    QImage out(logical_size_ * pixel_ratio_, QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(pixel_ratio_);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    paint(painter);
    return out;
}
