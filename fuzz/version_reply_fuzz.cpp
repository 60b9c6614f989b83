// Parses arbitrary version service replies. Any crash, sanitizer report or
// exception is a fault, and so is an accepted reply whose version code cannot
// be read.
#include "base/guarded.h"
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
    const std::optional<qint64> code = parse_decimal_code(record->version_code_text());
    if (!code || record->version_code() != *code)
        std::abort();
    return 0;
}
