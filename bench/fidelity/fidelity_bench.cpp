// How closely the written characters follow their calligraphy: every glyph's stroke
// text is written through armsim's own motion and brush onto its ink sheet, and the ink
// is compared with the filled outline of the same character from the stroke-order data,
// both laid into the stroke file's box as the controller maps it onto the paper.
//
//   fidelity_bench --package DIR --couplets WORD_DIR [--store FILE --sample N]
//                  [--pictures DIR] [--verbose]
//
// DIR is the unpacked stroke-order package (one <character>.json each); WORD_DIR holds
// the built-in glyph files <id>.txt, whose characters the couplet table names. With a
// glyph store, N of its characters, drawn at random with a fixed seed, are made into
// stroke text by the controller's converter with the default brush curve and measured
// as well. Prints the intersection over union of ink and outline for each group, the
// headline over all last:
//   fidelity: mean IoU <m>, lowest <l> (<character>)

#include "arm_motion.h"
#include "ink_sheet.h"
#include "sheet_render.h"
#include "writing/brush_curve.h"
#include "writing/couplet_table.h"
#include "writing/glyph_converter.h"
#include "writing/glyph_store.h"
#include "writing/stroke_file.h"
#include "writing/stroke_parser.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

// The stroke-order data's box (1024 units, y up, top at 900) in the stroke file's box
// (x 15..135, y 10..130), and the file mapped onto the paper (a half turn).
constexpr double source_scale = 120.0 / 1024.0;
QPointF source_to_paper(double sx, double sy) {
    const double fx = 15 + sx * source_scale;
    const double fy = 10 + (sy + 124) * source_scale;
    return QPointF(WORK_SPACE_X / 2 - fx, WORK_SPACE_Y - fy);
}

// The writing area with a margin, for ink that spills over the box.
const armsim::PaperArea area{-70, 70, -435, -295};
constexpr double scale = 4; // pixels per unit

[[noreturn]] void fail(const QString& why) {
    throw std::runtime_error(why.toStdString());
}

QString read_text(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
    return QString::fromUtf8(file.readAll());
}

// One SVG outline of absolute M, L, Q, C and Z commands, in paper coordinates.
QPainterPath outline_path(const QString& svg) {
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
std::vector<bool> outline_pixels(const QString& package, const QString& character, int width,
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

// The stroke text written by armsim: each stroke a path, sent as the controller sends
// it, carried out by the arm's motion, every move inked onto the sheet.
armsim::InkCoverage ink_of(const QString& text) {
    armsim::ArmMotion motion(400, armsim::ReachBox{});
    armsim::InkSheet sheet(down_height2_value);
    sheet.begin_character(0);
    std::uint16_t number = 1;
    for (const QString& stroke : cut_strokes(text)) {
        const StrokeParse parsed = parse_stroke(stroke, QStringLiteral("85.30"));
        if (!parsed.path)
            fail(QStringLiteral("stroke %1: %2").arg(number).arg(parsed.error));
        const auto& s = parsed.path->start_point_coor;
        motion.path_start(number++, armsim::Vec3{s[0], s[1], s[2]});
        std::vector<armsim::Vec3> points;
        for (const PathPoint& p : parsed.path->points)
            points.push_back(armsim::Vec3{p.x, p.y, p.z});
        motion.path_points(points);
        motion.path_end();
    }
    motion.report_sent();
    while (!motion.idle()) {
        motion.tick(0.004);
        for (const armsim::Move& move : motion.take_moves())
            sheet.ink(move, 0);
    }
    armsim::InkCoverage coverage(area, scale);
    for (const armsim::InkTrace& trace : sheet.traces(0))
        coverage.draw(trace);
    return coverage;
}

// Ink and outline of one character side by side in colour: outline alone light, ink
// alone red, both dark.
void write_picture(const QString& path, const armsim::InkCoverage& ink,
                   const std::vector<bool>& outline) {
    QImage image(ink.width(), ink.height(), QImage::Format_RGB32);
    for (int row = 0; row < ink.height(); ++row) {
        for (int col = 0; col < ink.width(); ++col) {
            const bool i = ink.at(col, row) >= 0.5f;
            const bool o = outline[std::size_t(row) * ink.width() + col];
            image.setPixel(col, row,
                           i && o ? qRgb(30, 30, 30)
                           : i    ? qRgb(220, 40, 30)
                           : o    ? qRgb(170, 190, 230)
                                  : qRgb(250, 248, 240));
        }
    }
    if (!image.save(path))
        fail(QStringLiteral("cannot write %1").arg(path));
}

double iou(const QString& package, const QString& character, const QString& text,
           const QString& pictures, const QString& name) {
    const armsim::InkCoverage ink = ink_of(text);
    const std::vector<bool> outline = outline_pixels(package, character, ink.width(), ink.height());
    long both = 0, either = 0;
    for (int row = 0; row < ink.height(); ++row) {
        for (int col = 0; col < ink.width(); ++col) {
            const bool i = ink.at(col, row) >= 0.5f;
            const bool o = outline[std::size_t(row) * ink.width() + col];
            both += i && o;
            either += i || o;
        }
    }
    if (!pictures.isEmpty())
        write_picture(QDir(pictures).filePath(name + QStringLiteral(".png")), ink, outline);
    return either > 0 ? double(both) / double(either) : 0;
}

struct Figure {
    double sum = 0;
    int count = 0;
    double lowest = 2;
    QString lowest_character;

    void add(double value, const QString& character) {
        sum += value;
        ++count;
        if (value < lowest) {
            lowest = value;
            lowest_character = character;
        }
    }
    void print(const char* label) const {
        std::printf("%s: mean IoU %.3f, lowest %.3f (%s)\n", label, count ? sum / count : 0.0,
                    lowest, qPrintable(lowest_character));
    }
};

struct Options {
    QString package, couplets, store, pictures;
    int sample = 0;
    bool verbose = false;
};

// A fixed sample of the store's characters: the same on every run and machine.
std::vector<char32_t> sample_of(const GlyphStore& store, int count) {
    std::vector<char32_t> all = store.code_points();
    std::mt19937 random(20);
    for (std::size_t k = 0; k + 1 < all.size() && k < std::size_t(count); ++k) {
        const std::size_t pick = k + random() % (all.size() - k);
        std::swap(all[k], all[pick]);
    }
    all.resize(std::min(all.size(), std::size_t(count)));
    std::sort(all.begin(), all.end());
    return all;
}

Options parse_options(const QStringList& args) {
    Options o;
    for (int k = 1; k < args.size(); ++k) {
        const QString& a = args[k];
        const auto value = [&]() {
            if (k + 1 >= args.size())
                fail(QStringLiteral("%1 needs a value").arg(a));
            return args[++k];
        };
        if (a == QLatin1String("--package"))
            o.package = value();
        else if (a == QLatin1String("--couplets"))
            o.couplets = value();
        else if (a == QLatin1String("--store"))
            o.store = value();
        else if (a == QLatin1String("--sample"))
            o.sample = value().toInt();
        else if (a == QLatin1String("--pictures"))
            o.pictures = value();
        else if (a == QLatin1String("--verbose"))
            o.verbose = true;
        else
            fail(QStringLiteral("unknown option %1").arg(a));
    }
    if (o.package.isEmpty() || o.couplets.isEmpty() || (o.sample > 0) != !o.store.isEmpty())
        fail(QStringLiteral("usage: fidelity_bench --package DIR --couplets WORD_DIR "
                            "[--store FILE --sample N] [--pictures DIR] [--verbose]"));
    return o;
}

void run(const Options& o) {
    if (!o.pictures.isEmpty())
        QDir().mkpath(o.pictures);
    Figure couplets, sample, all;
    std::map<int, QString> glyphs; // every built-in glyph once
    for (const Couplet& c : couplet_table()) {
        const QString text = c.upper_text + c.lower_text;
        for (std::size_t k = 0; k < c.glyph_ids.size(); ++k)
            glyphs.emplace(c.glyph_ids[k], text.mid(int(k), 1));
    }
    for (const auto& [id, character] : glyphs) {
        const QString text = read_text(QDir(o.couplets).filePath(QStringLiteral("%1.txt").arg(id)));
        const double value = iou(o.package, character, text, o.pictures, QString::number(id));
        if (o.verbose)
            std::printf("glyph %d %s: %.3f\n", id, qPrintable(character), value);
        couplets.add(value, character);
        all.add(value, character);
    }
    couplets.print("built-in couplets");
    if (o.sample > 0) {
        QString error;
        const std::unique_ptr<GlyphStore> store = GlyphStore::open(o.store, &error);
        if (!store)
            fail(error);
        const BrushCurve curve = BrushCurve::default_curve();
        for (char32_t code : sample_of(*store, o.sample)) {
            const std::optional<GlyphRecord> glyph = store->record(code, &error);
            if (!glyph)
                fail(error);
            const uint ucs4 = code;
            const QString character = QString::fromUcs4(&ucs4, 1);
            const double value = iou(o.package, character, glyph_stroke_text(*glyph, curve),
                                     o.pictures, QString::number(ucs4));
            if (o.verbose)
                std::printf("U+%04X %s: %.3f\n", ucs4, qPrintable(character), value);
            sample.add(value, character);
            all.add(value, character);
        }
        sample.print(qPrintable(QStringLiteral("sample of %1").arg(sample.count)));
    }
    all.print("fidelity");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    try {
        run(parse_options(app.arguments()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fidelity_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
