#include "updates/version_record.h"

#include "base/logging.h"

#include <QTextCodec>

#include <utility>

namespace {

// Blanks, tabs and line ends only: a full-width space is part of the text.
QString trim_white_space(const QString& text) {
    const auto is_white = [](QChar c) {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') ||
               c == QLatin1Char('\n') || c == QLatin1Char('\v') || c == QLatin1Char('\f');
    };
    int begin = 0;
    int end = int(text.size());
    while (begin < end && is_white(text[begin]))
        ++begin;
    while (end > begin && is_white(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace

VersionRecord::VersionRecord(QStringList fields) : fields_(std::move(fields)) {}

Parsed<QString> VersionRecord::field(int index) const {
    if (index < 0 || index >= fields_.size()) {
        return Parsed<QString>::refused(
            QStringLiteral("the version reply has %1 fields; field %2 is missing")
                .arg(fields_.size())
                .arg(index));
    }
    return fields_.at(index);
}

Parsed<qint64> VersionRecord::version_code() const {
    const Parsed<QString> text = version_code_text();
    if (!text)
        return Parsed<qint64>::refused(text.error());
    const std::optional<qint64> code = parse_decimal_code(*text);
    if (!code)
        return Parsed<qint64>::refused(
            QStringLiteral("the version code \"%1\" is not a decimal integer")
                .arg(bounded_quote(*text)));
    return *code;
}

Checked check_installable_record(const VersionRecord& record) {
    if (record.field_count() < 7)
        return Checked::refused(
            QStringLiteral("the version record has %1 fields; an installed version needs 7")
                .arg(record.field_count()));
    const Parsed<qint64> code = record.version_code();
    if (!code)
        return Checked::refused(code.error());
    for (int i = 0; i < record.field_count(); ++i) {
        for (const QChar c : record.fields().at(i)) {
            const ushort u = c.unicode();
            if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
                return Checked::refused(
                    QStringLiteral("field %1 of the version record of %2 holds the control "
                                   "character U+%3")
                        .arg(i)
                        .arg(*code)
                        .arg(u, 4, 16, QLatin1Char('0')));
        }
    }
    return check_holds();
}

std::optional<qint64> parse_decimal_code(const QString& text) {
    const QString digits = trim_white_space(text);
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

bool is_valid_gbk(const QByteArray& bytes) {
    const int size = int(bytes.size());
    for (int i = 0; i < size; ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
            continue;
        if (lead == 0x80 || lead == 0xFF || i + 1 >= size)
            return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (trail < 0x40 || trail == 0x7F || trail == 0xFF)
            return false;
    }
    return true;
}

Parsed<VersionRecord> parse_version_reply(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return Parsed<VersionRecord>::refused(
            QStringLiteral("the version service sent an empty reply"));
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    // The codec maps some undefined sequences to U+FFFD instead of reporting them.
    const QString text = gbk ? gbk->toUnicode(bytes) : QString();
    if (!gbk || !is_valid_gbk(bytes) || text.contains(QChar::ReplacementCharacter))
        return Parsed<VersionRecord>::refused(
            QStringLiteral("the version service's reply is not GBK text"));
    // Splitting gives at least one field, the version code.
    const QStringList fields = trim_white_space(text).split(QLatin1Char('*'));
    if (!parse_decimal_code(fields.first()))
        return Parsed<VersionRecord>::refused(
            QStringLiteral("the version code \"%1\" in the reply is not a decimal integer")
                .arg(bounded_quote(fields.first())));
    return VersionRecord(fields);
}

std::optional<QString> software_keyword(const QString& version_bit, const QString& release_status) {
    const bool release = release_status == QLatin1String("true");
    if (!release && release_status != QLatin1String("false"))
        return std::nullopt;
    if (version_bit == QLatin1String("64"))
        return release ? QStringLiteral("calligraphy_new_version")
                       : QStringLiteral("calligraphy_new_version_test");
    if (version_bit == QLatin1String("32"))
        return release ? QStringLiteral("calligraphy_new_version_32")
                       : QStringLiteral("calligraphy_new_version_32_test");
    return std::nullopt;
}

std::optional<QString> firmware_keyword(const QString& release_status) {
    if (release_status == QLatin1String("true"))
        return QStringLiteral("arm_new_version");
    if (release_status == QLatin1String("false"))
        return QStringLiteral("arm_new_version_test");
    return std::nullopt;
}

QString chain_keyword(int versions_back) {
    return QStringLiteral("calligraphy_version_%1").arg(versions_back);
}
