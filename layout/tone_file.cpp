#include "layout/tone_file.h"

#include <QFile>

QString tone_table_path(const QString& cwd) {
    return cwd + QStringLiteral("/glyphs/tones.txt");
}

Parsed<std::shared_ptr<const ToneTable>> load_tone_table(const QString& path) {
    using Loaded = Parsed<std::shared_ptr<const ToneTable>>;
    QFile file(path);
    // A table of every Han character's tones is some hundred kilobytes.
    constexpr qint64 largest = 8 << 20;
    if (!file.open(QIODevice::ReadOnly) || file.size() > largest)
        return Loaded::refused(QStringLiteral("no tone table at %1").arg(path));
    const Parsed<ToneTable> table = ToneTable::parse(file.readAll());
    if (!table)
        return Loaded::refused(table.error());
    return Loaded(std::make_shared<const ToneTable>(*table));
}
