#include "layout/tone_file.h"

#include <QFile>

QString tone_table_path(const QString& cwd) {
    return cwd + QStringLiteral("/glyphs/tones.txt");
}

std::shared_ptr<const ToneTable> load_tone_table(const QString& path, QString* error) {
    QFile file(path);
    // A table of every Han character's tones is some hundred kilobytes.
    constexpr qint64 largest = 8 << 20;
    if (!file.open(QIODevice::ReadOnly) || file.size() > largest) {
        if (error)
            *error = QStringLiteral("no tone table at %1").arg(path);
        return nullptr;
    }
    std::optional<ToneTable> table = ToneTable::parse(file.readAll(), error);
    if (!table)
        return nullptr;
    return std::make_shared<const ToneTable>(std::move(*table));
}
