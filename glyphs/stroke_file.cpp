#include "glyphs/stroke_file.h"

#include "base/guarded.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QString stroke_file_path(int glyph_id, const QString& cwd) {
    QString base = cwd;
    base.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QStringLiteral("%1/defaultcouplets/word/1/%2.txt").arg(base).arg(glyph_id);
}

QString read_stroke_file(int glyph_id) {
    const QString path = stroke_file_path(glyph_id, QDir::currentPath());
    // A pipe or a device in its place would hold the reader for ever.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        fail(QStringLiteral("stroke file %1 is not a regular file").arg(path));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open stroke file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.read(stroke_file_max_bytes + 1);
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("cannot read stroke file %1: %2").arg(path, file.errorString()));
    if (bytes.size() > stroke_file_max_bytes)
        fail(QStringLiteral("stroke file %1 holds more than %2 bytes")
                 .arg(path)
                 .arg(stroke_file_max_bytes));
    return QString::fromLocal8Bit(bytes);
}

QStringList cut_strokes(const QString& text) {
    return text.split(QLatin1Char('m'), Qt::SkipEmptyParts);
}
