// Parses arbitrary version service replies. Any crash, sanitizer report or
// exception is a fault, and so is an accepted reply whose version code cannot
// be read.
#include "updates/version_record.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    const Parsed<VersionRecord> record = parse_version_reply(bytes);
    if (!record) {
        if (record.error().isEmpty())
            std::abort(); // a failure always says why
        return 0;
    }
    if (!is_valid_gbk(bytes) || record->field_count() < 1)
        std::abort();
    const std::optional<qint64> expected = parse_decimal_code(record->fields().first());
    const Parsed<qint64> code = record->version_code();
    if (!expected || !code || *code != *expected)
        std::abort();
    return 0;
}
