#pragma once

#include "base/parsed.h"
#include "updates/step_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// One reply of the version service: its "*"-separated text fields in order,
// read by name; a reply may carry fewer or more than the seven named here.
class VersionRecord {
public:
    VersionRecord() = default;
    // A record of the given fields, kept exactly as they are.
    explicit VersionRecord(QStringList fields);

    // All fields, in reply order.
    const QStringList& fields() const { return fields_; }
    // The number of fields.
    int field_count() const { return int(fields_.size()); }
    // Field `index` exactly as received; refused when the reply lacks it.
    Parsed<QString> field(int index) const;

    // The fields by name, each exactly as received; each refused when the
    // reply lacks it.
    Parsed<QString> version_code_text() const { return field(0); }
    Parsed<QString> package_file_name() const { return field(1); }
    Parsed<QString> release_date() const { return field(2); }
    Parsed<QString> update_information() const { return field(3); }
    Parsed<QString> package_directory() const { return field(4); }
    Parsed<QString> version_number() const { return field(5); }
    Parsed<QString> package_size() const { return field(6); }
    // The version code read as a decimal integer (blanks around it allowed);
    // refused otherwise.
    Parsed<qint64> version_code() const;

private:
    QStringList fields_;
};

// Whether a record can be installed and recorded whole: at least the seven
// fields, a decimal version code, and no control character (C0, DEL, C1) in
// any field, which the version file could not keep. Pure.
Checked check_installable_record(const VersionRecord& record);

// A request's outcome: on success the parsed record.
struct VersionReply {
    StepResult result;
    VersionRecord record;
};

// Reads a decimal integer with blanks allowed around its digits; none when it is not one.
std::optional<qint64> parse_decimal_code(const QString& text);

// Whether the bytes are well-formed GBK: ASCII, or a lead byte 0x81-0xFE followed
// by a trail byte 0x40-0x7E or 0x80-0xFE; nothing cut off at the end.
bool is_valid_gbk(const QByteArray& bytes);

// Parses the bytes of one receive: decoded as GBK, stripped of leading and
// trailing white space, split at every "*". Empty bytes, bytes that are not
// GBK and a field 0 that is not a decimal integer are refused.
Parsed<VersionRecord> parse_version_reply(const QByteArray& bytes);

// The software keyword for the version file's `version_bit` and
// `release_status` texts, compared exactly; none for any other pair.
std::optional<QString> software_keyword(const QString& version_bit, const QString& release_status);

// The firmware keyword for the firmware file's `release_status`; none for other texts.
std::optional<QString> firmware_keyword(const QString& release_status);

// The largest gap between the installed and the newest software version that
// one run of the updater closes: up to nine versions between and the newest.
constexpr qint64 max_update_gap = 10;

// The chain request for the version `versions_back` below the newest (1 or more).
QString chain_keyword(int versions_back);
