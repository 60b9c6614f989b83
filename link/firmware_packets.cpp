#include "link/firmware_packets.h"

#include "link/protocol_codes.h"

#include <QRegularExpression>
#include <QStringList>

#include <limits>

namespace firmware_packets {

namespace {

bool is_hex_digit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

bool all_hex(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!is_hex_digit(c))
            return false;
    }
    return true;
}

void put_u32(std::vector<int>& packet, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        packet.push_back(int((value >> shift) & 0xFF));
}

HeaderPlan refuse(const QString& log_text, const QString& operator_text) {
    HeaderPlan plan;
    plan.refusal = {log_text, operator_text};
    return plan;
}

} // namespace

Parsed<quint64> firmware_number(const QString& image_file_name) {
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    const QRegularExpressionMatch match = digits.match(image_file_name);
    if (!match.hasMatch())
        return Parsed<quint64>::refused(
            QStringLiteral("the image name %1 holds no firmware number").arg(image_file_name));
    // Leading zeros do not count; anything longer than 20 digits exceeds 64 bits.
    QString run = match.captured();
    while (run.size() > 1 && run.front() == QLatin1Char('0'))
        run.remove(0, 1);
    bool ok = false;
    const quint64 value = run.toULongLong(&ok, 10);
    if (!ok)
        return std::numeric_limits<quint64>::max();
    return value;
}

Parsed<std::array<std::uint8_t, 2>> version_code_bytes(const QString& version_code_text) {
    const QString first = version_code_text.mid(0, 2);
    const QString second = version_code_text.mid(2, 2);
    if (version_code_text.size() < 3 || !all_hex(first) || !all_hex(second))
        return Parsed<std::array<std::uint8_t, 2>>::refused(
            QStringLiteral("the version code \"%1\" needs at least 3 characters, the first four "
                           "hexadecimal")
                .arg(version_code_text));
    return std::array<std::uint8_t, 2>{std::uint8_t(first.toUInt(nullptr, 16)),
                                       std::uint8_t(second.toUInt(nullptr, 16))};
}

Parsed<QString> package_version_text(const QString& package_file_name) {
    static const QRegularExpression pattern(QStringLiteral("arm_server_V(.*)_\\d+\\.zip"));
    const QRegularExpressionMatch match = pattern.match(package_file_name);
    if (!match.hasMatch())
        return Parsed<QString>::refused(
            QStringLiteral("the package name %1 does not match arm_server_V<version>_<n>.zip")
                .arg(package_file_name));
    return match.captured(1);
}

HeaderPlan work_out_header(const QString& image_file_name, qint64 image_size,
                           const QString& version_code_text, const QString& package_file_name) {
    Header header;

    const Parsed<quint64> number = firmware_number(image_file_name);
    if (!number)
        return refuse(number.error(), QStringLiteral("固件文件名中没有固件编号"));
    if (*number > max_firmware_number) {
        return refuse(
            QStringLiteral("the firmware number in %1 exceeds 4294967295").arg(image_file_name),
            QStringLiteral("固件编号超出范围"));
    }
    header.firmware_number = std::uint32_t(*number);

    if (image_size < 0 || image_size > max_image_bytes) {
        return refuse(QStringLiteral("the image of %1 bytes exceeds the %2 bytes that 65535 "
                                     "chunks carry")
                          .arg(image_size)
                          .arg(max_image_bytes),
                      QStringLiteral("固件文件过大，无法发送"));
    }
    header.image_size = std::uint32_t(image_size);

    const Parsed<std::array<std::uint8_t, 2>> code = version_code_bytes(version_code_text);
    if (!code)
        return refuse(code.error(), QStringLiteral("固件版本号格式不正确"));
    header.version_code = *code;

    const Parsed<QString> version = package_version_text(package_file_name);
    if (!version)
        return refuse(version.error(), QStringLiteral("固件包名称格式不正确"));
    const QStringList parts = version->split(QLatin1Char('.'));
    if (parts.size() < 3) {
        return refuse(
            QStringLiteral("the package version %1 has fewer than three parts").arg(*version),
            QStringLiteral("固件包名称格式不正确"));
    }
    for (int i = 0; i < 3; ++i) {
        if (!all_hex(parts[i])) {
            return refuse(QStringLiteral("part %1 of the package version %2 is not hexadecimal")
                              .arg(i + 1)
                              .arg(*version),
                          QStringLiteral("固件包名称格式不正确"));
        }
        bool ok = false;
        const quint64 value = parts[i].toULongLong(&ok, 16);
        if (!ok || value > 0xFF) {
            return refuse(QStringLiteral("part %1 of the package version %2 is above FF")
                              .arg(i + 1)
                              .arg(*version),
                          QStringLiteral("固件包版本号超出范围"));
        }
        header.package_version[std::size_t(i)] = std::uint8_t(value);
    }

    HeaderPlan plan;
    plan.header = header;
    return plan;
}

std::vector<int> header_packet(const Header& header) {
    std::vector<int> packet{15, function_id::firmware_header, control_byte::write};
    put_u32(packet, header.firmware_number);
    put_u32(packet, header.image_size);
    for (const std::uint8_t b : header.version_code)
        packet.push_back(b);
    for (const std::uint8_t b : header.package_version)
        packet.push_back(b);
    return packet;
}

std::vector<int> data_packet(int chunk_number, const char* bytes, int count) {
    std::vector<int> packet;
    packet.reserve(std::size_t(count) + 6);
    packet.insert(packet.end(), {count + 5, function_id::firmware, control_byte::write, count,
                                 (chunk_number >> 8) & 0xFF, chunk_number & 0xFF});
    for (int i = 0; i < count; ++i)
        packet.push_back(static_cast<unsigned char>(bytes[i]));
    return packet;
}

std::vector<int> end_packet() {
    return {5, function_id::firmware, control_byte::write, 0, 0, 0};
}

std::vector<int> finish_packet() {
    return {3, function_id::firmware_finish, control_byte::write, 0};
}

int transfer_percent(qint64 sent, qint64 size) {
    if (size <= 0)
        return 100;
    return static_cast<int>(double(sent) / double(size) * 100);
}

} // namespace firmware_packets
