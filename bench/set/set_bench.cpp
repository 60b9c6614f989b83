// Reads armsim's sheet of a written set (the PNG and its map of strips) against
// the layout of the same set: every character's ink, in the box where the layout
// put it, compared with the outlines of the characters of its strip and with its
// own outline turned; the ink's extent against its outline's at the chosen size;
// where the inscription's ink lies against where it was placed.
//
//   set_bench --sheet PNG --store GLYPHS [--upper T --lower T] [--scroll T]
//             [--size N] [--scroll-size N] [--square upright|diamond] [--square-size N]
//             [--recipient T] [--signature T] [--spacing N]
//
// Prints, per group (lines, inscription, square, scroll): the characters found as
// their own and upright, the largest size error, the largest offset from their
// place; the headline last:
//   set: the scroll's <n>/<n> characters found right to left and upright; every
//   size within <e> % of its box

#include "glyphs/glyph_store.h"
#include "layout/set_layout.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>

namespace {

[[noreturn]] void fail(const QString& why) {
    std::fprintf(stderr, "set_bench: %s\n", qPrintable(why));
    std::exit(1);
}

// One strip of the sheet, as armsim's map gives it.
struct HungStrip {
    QString kind;
    double turn = 0, centre_col = 0, centre_row = 0, scale = 1;
    int width = 0, height = 0;
    double min_x = 0, max_x = 0, min_y = 0, max_y = 0;

    // A point of the layout's paper (x right, y up, table at zero) in the picture.
    QPointF to_picture(double px, double py) const {
        // The stroke file's mapping onto the arm (a half turn), the paper moved by the table.
        const double x = 75 - px, y = -295 - py;
        const double c = (max_x - x) * scale - width / 2.0, r = (y - min_y) * scale - height / 2.0;
        const double a = turn * M_PI / 180;
        return {centre_col + c * std::cos(a) - r * std::sin(a),
                centre_row + c * std::sin(a) + r * std::cos(a)};
    }
};

std::vector<HungStrip> read_strips(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no strip map %1").arg(path));
    std::vector<HungStrip> out;
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.size() != 18 || f[0] != QLatin1String("strip"))
            continue;
        HungStrip s;
        s.kind = f[2];
        s.turn = f[4].toDouble();
        s.centre_col = f[6].toDouble();
        s.centre_row = f[7].toDouble();
        s.width = f[9].toInt();
        s.height = f[10].toInt();
        s.min_x = f[12].toDouble();
        s.max_x = f[13].toDouble();
        s.min_y = f[14].toDouble();
        s.max_y = f[15].toDouble();
        s.scale = f[17].toDouble();
        out.push_back(s);
    }
    return out;
}

// A character's outline drawn where it lies in the picture: every stored point a
// disc of the outline's width, joined along the strokes; turned by `extra` more.
QImage outline_mask(const GlyphRecord& glyph, const PlacedCharacter& c, double extra,
                    const HungStrip& strip, QSize size) {
    QImage mask(size, QImage::Format_Grayscale8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    const double k = c.size / full_character_size, a = (c.turn + extra) * M_PI / 180;
    for (const GlyphStroke& stroke : glyph.strokes) {
        QPointF last;
        for (std::size_t i = 0; i < stroke.size(); ++i) {
            const double dx = (stroke[i].x / 100.0 - area_centre_x) * k;
            const double dy = (stroke[i].y / 100.0 - area_centre_y) * k;
            const QPointF at = strip.to_picture(c.x + dx * std::cos(a) - dy * std::sin(a),
                                                c.paper_y() + dx * std::sin(a) + dy * std::cos(a));
            const double w = std::max(1.0, stroke[i].width / 1000.0 * k * strip.scale);
            p.setPen(QPen(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            if (i == 0)
                p.drawPoint(at);
            else
                p.drawLine(last, at);
            last = at;
        }
    }
    return mask;
}

// Ink at least half dark; the table around the paper is no ink.
bool is_ink(QRgb pixel) {
    return qGray(pixel) < 128 && pixel != qRgb(96, 92, 88);
}

// Beyond a character's box its ink may reach by half the widest stroke.
constexpr double brush_room = 3;

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    void add(int x, int y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool empty() const { return x1 < x0; }
    double cx() const { return (x0 + x1 + 1) / 2.0; }
    double cy() const { return (y0 + y1 + 1) / 2.0; }
    double extent() const { return std::max(x1 - x0 + 1, y1 - y0 + 1); }
};

// The ink of the picture within a square about a centre.
struct Region {
    QRect rect;
};

double iou(const QImage& sheet, const QImage& mask, const QRect& region) {
    long both = 0, either = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x) {
            const bool ink = is_ink(sheet.pixel(x, y));
            const bool form = qGray(mask.pixel(x, y)) > 0;
            both += ink && form;
            either += ink || form;
        }
    return either ? double(both) / either : 0;
}

Box ink_box(const QImage& sheet, const QRect& region) {
    Box b;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (is_ink(sheet.pixel(x, y)))
                b.add(x, y);
    return b;
}

Box mask_box(const QImage& mask, const QRect& region) {
    Box b;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (qGray(mask.pixel(x, y)) > 0)
                b.add(x, y);
    return b;
}

// The spread of a shape's pixels about their centre: its size, whatever its
// outermost pixel does.
double spread(const QRect& region, const std::function<bool(int, int)>& in) {
    double n = 0, sx = 0, sy = 0, sxx = 0, syy = 0;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (in(x, y)) {
                n += 1, sx += x, sy += y, sxx += double(x) * x, syy += double(y) * y;
            }
    if (n == 0)
        return 0;
    return std::sqrt((sxx - sx * sx / n + syy - sy * sy / n) / n);
}

struct Group {
    int characters = 0, own = 0, upright = 0;
    double worst_size = 0, worst_extent = 0, worst_offset = 0;
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    for (const char* name : {"sheet", "store", "upper", "lower", "scroll", "size", "scroll-size",
                             "square", "square-size", "recipient", "signature", "spacing"})
        parser.addOption({QString::fromLatin1(name), QString(), QStringLiteral("value")});
    parser.process(app);
    SetRequest r;
    r.upper = parser.value("upper");
    r.lower = parser.value("lower");
    r.scroll = parser.value("scroll");
    r.recipient = parser.value("recipient");
    r.signature = parser.value("signature");
    if (parser.isSet("size"))
        r.line_size = parser.value("size").toDouble();
    if (parser.isSet("scroll-size"))
        r.scroll_size = parser.value("scroll-size").toDouble();
    if (parser.isSet("square-size"))
        r.square_size = parser.value("square-size").toDouble();
    if (parser.isSet("spacing"))
        r.spacing = parser.value("spacing").toDouble();
    const QString square = parser.value("square");
    r.square = square == QLatin1String("diamond")   ? SquareStyle::diamond
               : square == QLatin1String("upright") ? SquareStyle::upright
                                                    : SquareStyle::none;
    const SetLayoutCheck laid = lay_out_set(r);
    if (!laid.layout)
        fail(laid.refusal);
    const SetLayout& layout = *laid.layout;

    const QString sheet_path = parser.value("sheet");
    const QImage sheet = QImage(sheet_path).convertToFormat(QImage::Format_RGB32);
    if (sheet.isNull())
        fail(QStringLiteral("cannot read %1").arg(sheet_path));
    const std::vector<HungStrip> strips = read_strips(sheet_path + QStringLiteral(".strips"));
    if (strips.size() != layout.strips.size())
        fail(QStringLiteral("the sheet has %1 strips, the set %2")
                 .arg(strips.size())
                 .arg(layout.strips.size()));
    const Parsed<std::shared_ptr<const GlyphStore>> store = GlyphStore::open(parser.value("store"));
    if (!store)
        fail(store.error());
    std::map<char32_t, GlyphRecord> records;
    for (const PlacedCharacter& c : layout.characters) {
        const Parsed<GlyphRecord> g = (*store)->record(c.character);
        if (!g)
            fail(g.error());
        records[c.character] = *g;
    }

    std::map<QString, Group> groups;
    bool right_to_left = true;
    for (std::size_t k = 0; k < layout.strips.size(); ++k) {
        const SetStrip& strip = layout.strips[k];
        const HungStrip& hung = strips[k];
        double last_col = 1e30;
        for (int index : strip.characters) {
            const PlacedCharacter& c = layout.characters[std::size_t(index)];
            const bool small = strip.kind != StripKind::scroll && strip.kind != StripKind::square &&
                               c.size < layout.characters[std::size_t(strip.characters[0])].size;
            const QString name = small                             ? QStringLiteral("inscription")
                                 : strip.kind == StripKind::scroll ? QStringLiteral("scroll")
                                 : strip.kind == StripKind::square ? QStringLiteral("square")
                                                                   : QStringLiteral("lines");
            Group& g = groups[name];
            ++g.characters;
            const QPointF centre = hung.to_picture(c.x, c.paper_y());
            if (strip.kind == StripKind::scroll) {
                right_to_left = right_to_left && centre.x() < last_col;
                last_col = centre.x();
            }
            // The character's box (upright in the picture once hung), with room for
            // the brush's width at its edge; the boxes of a column lie a quarter of
            // a size apart.
            const double half = (c.size / 2 + brush_room) * hung.scale;
            const QRect region =
                QRect(int(centre.x() - half), int(centre.y() - half), int(2 * half), int(2 * half))
                    .intersected(sheet.rect());
            const QImage own = outline_mask(records[c.character], c, 0, hung, sheet.size());
            const double own_score = iou(sheet, own, region);
            bool best = true;
            for (int other : strip.characters) {
                const char32_t oc = layout.characters[std::size_t(other)].character;
                if (oc == c.character)
                    continue;
                if (iou(sheet, outline_mask(records[oc], c, 0, hung, sheet.size()), region) >=
                    own_score)
                    best = false;
            }
            bool upright = true;
            for (double extra : {90.0, 180.0, 270.0})
                if (iou(sheet, outline_mask(records[c.character], c, extra, hung, sheet.size()),
                        region) >= own_score)
                    upright = false;
            g.own += best;
            g.upright += upright;
            const Box ink = ink_box(sheet, region), form = mask_box(own, region);
            if (ink.empty() || form.empty()) {
                g.worst_size = 100;
                continue;
            }
            // The ink's size against its outline's at the chosen size: the spread of
            // their pixels, and their outermost pixels.
            const double ink_spread =
                spread(region, [&](int x, int y) { return is_ink(sheet.pixel(x, y)); });
            const double form_spread =
                spread(region, [&](int x, int y) { return qGray(own.pixel(x, y)) > 0; });
            g.worst_size = std::max(g.worst_size, 100 * std::abs(ink_spread / form_spread - 1));
            g.worst_extent =
                std::max(g.worst_extent, 100 * std::abs(ink.extent() / form.extent() - 1));
            if (qEnvironmentVariableIsSet("ROZO_SET_VERBOSE"))
                std::fprintf(stderr, "%s %s: ink %d..%d x %d..%d, outline %d..%d x %d..%d\n",
                             qPrintable(name), qPrintable(QString::fromUcs4(&c.character, 1)),
                             ink.x0, ink.x1, ink.y0, ink.y1, form.x0, form.x1, form.y0, form.y1);
            const double offset =
                std::hypot(ink.cx() - form.cx(), ink.cy() - form.cy()) / hung.scale;
            g.worst_offset = std::max(g.worst_offset, offset);
        }
    }
    auto line = [&](const QString& name) {
        const auto it = groups.find(name);
        if (it == groups.end())
            return;
        const Group& g = it->second;
        std::printf("%s: %d characters, %d/%d nearer their own outline than any other's, %d/%d "
                    "upright; sizes within %.2f %% (outermost ink within %.2f %%), centres within "
                    "%.2f units of their place\n",
                    qPrintable(name), g.characters, g.own, g.characters, g.upright, g.characters,
                    g.worst_size, g.worst_extent, g.worst_offset);
    };
    line(QStringLiteral("lines"));
    line(QStringLiteral("inscription"));
    line(QStringLiteral("square"));
    line(QStringLiteral("scroll"));
    // The headline: the scroll's order and uprightness, the largest size error.
    double worst = 0;
    for (const auto& [name, g] : groups)
        worst = std::max(worst, g.worst_size);
    const Group scroll =
        groups.count(QStringLiteral("scroll")) ? groups[QStringLiteral("scroll")] : Group{};
    std::printf("set: the scroll's %d/%d characters found right to left and upright%s; every "
                "size within %.2f %% of its box\n",
                std::min(scroll.own, scroll.upright), scroll.characters,
                right_to_left ? "" : " (NOT right to left)", worst);
    return 0;
}
