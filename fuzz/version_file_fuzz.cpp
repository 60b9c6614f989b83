// Loads arbitrary bytes as a version file (software or firmware, by the first
// byte) and rewrites it with a service record, as the updater does after an
// update. Any crash, sanitizer report or exception is a fault, and so is a
// refusal without a reason, a file we wrote that cannot be rewritten, or one
// whose rewrite differs from it. The serializer alone must reproduce its own
// output the same way.
#include "updates/version_file.h"
#include "updates/xml_serializer.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <optional>

namespace {

QByteArray read_file(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        std::abort();
    return file.readAll();
}

void write_file(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        std::abort();
}

// Parses and writes the bytes; none when either refuses them, which must say why.
std::optional<QByteArray> rewritten_document(const QByteArray& bytes) {
    const Parsed<QDomDocument> document = parse_document(bytes);
    if (!document) {
        if (document.error().isEmpty())
            std::abort();
        return std::nullopt;
    }
    const Parsed<QByteArray> written = serialize_document(*document);
    if (!written) {
        if (written.error().isEmpty())
            std::abort();
        return std::nullopt;
    }
    return *written;
}

void serializer_reproduces_itself(const QByteArray& bytes) {
    const std::optional<QByteArray> first = rewritten_document(bytes);
    if (!first)
        return;
    const std::optional<QByteArray> second = rewritten_document(*first);
    if (!second)
        std::abort(); // what we wrote cannot be read back
    if (*first != *second)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    static QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("version.xml"));
    const VersionFileKind kind =
        data[0] & 1 ? VersionFileKind::firmware : VersionFileKind::software;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<int>(size - 1));
    serializer_reproduces_itself(bytes);

    const VersionRecord record(QStringList{"0105", "update_1.0.5.zip", "2024-05-01", "修复",
                                           "/packages", "1.0.5", "2048"});
    write_file(path, bytes);
    const StepResult first = rewrite_version_file(path, kind, record);
    if (!first.ok()) {
        if (first.status != StepStatus::local_error || first.message.isEmpty())
            std::abort(); // a refusal is the disk's or the file's, and says why
        return 0;
    }
    const QByteArray rewritten = read_file(path);
    if (!rewrite_version_file(path, kind, record).ok())
        std::abort(); // a file we rewrote cannot be rewritten again
    if (read_file(path) != rewritten)
        std::abort();
    return 0;
}
