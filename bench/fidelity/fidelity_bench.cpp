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
#include "bench/support/character_outline.h"
#include "glyphs/brush_curve.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"
#include "ink_sheet.h"
#include "sheet_render.h"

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

using namespace bench_outline;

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
    if (!pictures.isEmpty())
        write_picture(QDir(pictures).filePath(name + QStringLiteral(".png")), ink, outline);
    return ink_outline_iou(ink, outline);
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
        const Parsed<std::shared_ptr<const GlyphStore>> store = GlyphStore::open(o.store);
        if (!store)
            fail(store.error());
        const BrushCurve curve = BrushCurve::default_curve();
        for (char32_t code : sample_of(**store, o.sample)) {
            const Parsed<GlyphRecord> glyph = (*store)->record(code);
            if (!glyph)
                fail(glyph.error());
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
