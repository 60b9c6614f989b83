// glyphs_bench STORE
//
// Every character of the glyph store looked up and converted into stroke text
// with the default brush curve, each timed on its own; prints the median, the
// 99th percentile and the slowest, and the store's installed size.
#include "glyphs/brush_curve.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <chrono>
#include <vector>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    if (argc != 2) {
        out << "usage: glyphs_bench STORE" << Qt::endl;
        return 2;
    }
    using clock = std::chrono::steady_clock;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const auto opening = clock::now();
    const Parsed<std::shared_ptr<const GlyphStore>> opened = GlyphStore::open(path);
    const double open_ms =
        std::chrono::duration<double, std::milli>(clock::now() - opening).count();
    if (!opened) {
        out << opened.error() << Qt::endl;
        return 1;
    }
    const std::shared_ptr<const GlyphStore> store = *opened;
    const BrushCurve curve = BrushCurve::default_curve();
    std::vector<double> ms;
    qint64 text_bytes = 0;
    for (char32_t c : store->code_points()) {
        const auto start = clock::now();
        const Parsed<GlyphRecord> glyph = store->record(c);
        if (!glyph) {
            out << glyph.error() << Qt::endl;
            return 1;
        }
        const QString text = glyph_stroke_text(*glyph, curve);
        ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
        text_bytes += text.size();
    }
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    const double store_mb = QFileInfo(path).size() / 1e6;
    out << QStringLiteral("store: %1 characters, opened in %2 ms; %3 MB of stroke text made")
               .arg(ms.size())
               .arg(open_ms, 0, 'f', 2)
               .arg(text_bytes / 1e6, 0, 'f', 1)
        << Qt::endl;
    out << QStringLiteral("lookup and conversion per character: median %1 ms, 99th percentile "
                          "%2 ms, slowest %3 ms (goal: median at most 2 ms)")
               .arg(at(0.5), 0, 'f', 3)
               .arg(at(0.99), 0, 'f', 3)
               .arg(ms.back(), 0, 'f', 3)
        << Qt::endl;
    out << QStringLiteral("store size: %1 MB (goal: at most 15 MB)").arg(store_mb, 0, 'f', 2)
        << Qt::endl;
    out << QStringLiteral("median-ms %1 store-mb %2")
               .arg(at(0.5), 0, 'f', 3)
               .arg(store_mb, 0, 'f', 2)
        << Qt::endl;
    return 0;
}
