#include "ui/set_preview.h"

#include "glyphs/stroke_parser.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

const QColor paper_colour(248, 244, 232);
const QColor ink_colour(24, 22, 20);
const QColor table_colour(96, 92, 88);
const QColor seal_colour(200, 40, 30);
constexpr double gap = 20; // units between the strips

// A strip's box once turned to hang.
QSizeF hung_size(const SetStrip& s) {
    const double a = s.hung_turn * M_PI / 180;
    const double c = std::abs(std::cos(a)), n = std::abs(std::sin(a));
    return {s.paper.width() * c + s.paper.height() * n, s.paper.width() * n + s.paper.height() * c};
}

// The strips in two rows, each read from the right: the scrolls, then the lines
// with the squares after the first line.
struct Hanging {
    std::vector<int> top, bottom;
    std::vector<QPointF> centres; // of each strip, in units from the picture's top left
    QSizeF size;
};

Hanging hang(const SetLayout& layout) {
    Hanging h;
    for (int k = 0; k < int(layout.strips.size()); ++k)
        (layout.strips[std::size_t(k)].kind == StripKind::scroll ? h.top : h.bottom).push_back(k);
    std::stable_partition(
        h.bottom.begin() + std::min<std::ptrdiff_t>(1, std::ptrdiff_t(h.bottom.size())),
        h.bottom.end(),
        [&](int k) { return layout.strips[std::size_t(k)].kind == StripKind::square; });
    auto row = [&](const std::vector<int>& ks) {
        QSizeF size;
        for (int k : ks) {
            const QSizeF s = hung_size(layout.strips[std::size_t(k)]);
            size = QSizeF(size.width() + s.width() + gap, std::max(size.height(), s.height()));
        }
        return ks.empty() ? size : QSizeF(size.width() - gap, size.height());
    };
    const QSizeF top = row(h.top), bottom = row(h.bottom);
    h.size =
        QSizeF(std::max(top.width(), bottom.width()) + 2 * gap,
               top.height() + bottom.height() + (h.top.empty() || h.bottom.empty() ? 2 : 3) * gap);
    h.centres.resize(layout.strips.size());
    auto place = [&](const std::vector<int>& ks, QSizeF row_size, double row_top) {
        double right = gap + (h.size.width() - 2 * gap + row_size.width()) / 2;
        for (int k : ks) {
            const QSizeF s = hung_size(layout.strips[std::size_t(k)]);
            h.centres[std::size_t(k)] =
                QPointF(right - s.width() / 2, row_top + row_size.height() / 2);
            right -= s.width() + gap;
        }
    };
    place(h.top, top, gap);
    place(h.bottom, bottom, h.top.empty() ? gap : 2 * gap + top.height());
    return h;
}

} // namespace

SetPreview::SetPreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("set_preview"));
    setMinimumSize(300, 220);
}

void SetPreview::show_set(const SetLayout* shown, const std::vector<PlacedText>& shown_texts,
                          const BrushCurve& brush) {
    if (!shown) {
        clear();
        return;
    }
    layout = *shown;
    texts = shown_texts;
    curve = brush;
    has_set = true;
    update();
}

void SetPreview::clear() {
    has_set = false;
    update();
}

void SetPreview::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), table_colour);
    if (!has_set || layout.strips.empty())
        return;
    p.setRenderHint(QPainter::Antialiasing);
    const Hanging h = hang(layout);
    const double scale = std::min(width() / h.size.width(), height() / h.size.height());
    p.translate((width() - h.size.width() * scale) / 2, (height() - h.size.height() * scale) / 2);
    p.scale(scale, scale);
    for (std::size_t k = 0; k < layout.strips.size(); ++k) {
        const SetStrip& strip = layout.strips[k];
        p.save();
        // Paper y grows up, the picture's rows down: flip about the paper's centre.
        p.translate(h.centres[k]);
        p.rotate(strip.hung_turn);
        p.scale(1, -1);
        p.translate(-strip.paper.center());
        p.fillRect(strip.paper, paper_colour);
        if (strip.seal) {
            QPen pen(seal_colour, 1.2, Qt::DashLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            p.drawRect(*strip.seal);
        }
        for (int index : strip.characters) {
            if (index >= int(texts.size()))
                continue;
            const PlacedCharacter& c = layout.characters[std::size_t(index)];
            const double shift = -c.table_position; // the paper moved with the table
            QPointF last;
            bool stroke = false;
            for (const QString& line : texts[std::size_t(index)].text.split(QLatin1Char('\n'))) {
                const QStringList f = line.split(QLatin1Char(' '));
                if (f.size() != 4)
                    continue;
                const QPointF point(f[1].toDouble(), f[2].toDouble() + shift);
                const double width = curve.width_at(down_height2_value - f[3].toDouble());
                if (f[0] == QLatin1String("l") && stroke) {
                    p.setPen(QPen(ink_colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                    p.drawLine(last, point);
                }
                stroke = true;
                last = point;
            }
        }
        p.restore();
    }
}
