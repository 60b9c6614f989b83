// glyph_files --store FILE (--out DIR | --check DIR)
//
// Makes the stroke files of the built-in couplets from the glyph store with
// the controller's converter and its default brush curve:
// DIR/defaultcouplets/word/1/<id>.txt for the glyph ids 1 to 115. With --check it compares instead
// and lists every file that differs; exit code 1 when one does.
#include "glyphs/brush_curve.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/stroke_file.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTextStream>

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions(
        {{"store", "The glyph store.", "file"},
         {"out", "Folder that receives defaultcouplets/word/1/<id>.txt.", "dir"},
         {"check", "Folder whose defaultcouplets/word/1/<id>.txt are compared.", "dir"}});
    parser.addHelpOption();
    parser.process(app);
    const bool check = parser.isSet("check");
    const QString folder = parser.value(check ? "check" : "out");
    if (!parser.isSet("store") || folder.isEmpty() ||
        parser.isSet("check") == parser.isSet("out")) {
        out() << "usage: glyph_files --store FILE (--out DIR | --check DIR)" << Qt::endl;
        return 2;
    }
    const Parsed<std::shared_ptr<const GlyphStore>> opened =
        GlyphStore::open(parser.value("store"));
    if (!opened) {
        out() << opened.error() << Qt::endl;
        return 1;
    }
    const std::shared_ptr<const GlyphStore> store = *opened;
    const BrushCurve curve = BrushCurve::default_curve();
    if (!check)
        QDir().mkpath(folder + QStringLiteral("/defaultcouplets/word/1"));
    int differ = 0;
    for (int id = 1; id <= builtin_glyph_count; ++id) {
        const Parsed<GlyphRecord> glyph = store->record(builtin_glyph_character(id));
        if (!glyph) {
            out() << "glyph " << id << ": " << glyph.error() << Qt::endl;
            return 1;
        }
        const QByteArray text = glyph_stroke_text(*glyph, curve).toLatin1();
        QFile file(stroke_file_path(id, folder));
        if (check) {
            if (!file.open(QIODevice::ReadOnly) || file.readAll() != text) {
                out() << file.fileName() << ": differs from the converted glyph" << Qt::endl;
                ++differ;
            }
            continue;
        }
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(text) != text.size()) {
            out() << file.fileName() << ": " << file.errorString() << Qt::endl;
            return 1;
        }
    }
    if (check)
        out() << builtin_glyph_count - differ << " of " << builtin_glyph_count
              << " stroke files reproduced byte for byte" << Qt::endl;
    else
        out() << "wrote " << builtin_glyph_count << " stroke files below " << folder << Qt::endl;
    return differ ? 1 : 0;
}
