#pragma once

// A working directory with stroke files for the writing tests: the installed
// glyphs and glyph store, or small ones of a single short stroke (quick to
// draw) and no store, some of them left out on purpose.
#include "glyphs/stroke_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

class GlyphFixture {
public:
    enum class Kind { installed, small };

    // Makes the folder and changes into it; `missing` glyphs get no file.
    explicit GlyphFixture(Kind kind, const std::set<int>& missing = {}) {
        before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        if (kind == Kind::installed) {
            QFile::link(QStringLiteral(ROZO_STAGE_DIR "/defaultcouplets"),
                        QStringLiteral("defaultcouplets"));
            QFile::link(QStringLiteral(ROZO_STAGE_DIR "/glyphs"), QStringLiteral("glyphs"));
            return;
        }
        QDir().mkpath(QStringLiteral("defaultcouplets/word/1"));
        for (int id = 1; id <= 115; ++id) {
            if (missing.count(id))
                continue;
            QFile file(stroke_file_path(id, QDir::currentPath()));
            file.open(QIODevice::WriteOnly);
            file.write(small_text(id).toLatin1());
        }
    }
    ~GlyphFixture() { QDir::setCurrent(before); }

    // One stroke of three points, its start a little apart for every glyph.
    static QString small_text(int id) {
        const int x = 60 + id % 20;
        return QStringLiteral("m %1 70\nl %2 72\nl %3 74\n").arg(x).arg(x + 2).arg(x + 4);
    }

private:
    QTemporaryDir dir;
    QString before;
};
