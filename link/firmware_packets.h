#pragma once

#include "base/parsed.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The firmware transfer packets: the header, data chunks of at most 241 image
// bytes numbered 1, 2, 3 ..., the end packet and the finish packet. Packets
// are given as TxPacket takes them: length, function id, control, parameters.
namespace firmware_packets {

constexpr int chunk_bytes = 241;
constexpr int max_chunks = 65535; // the chunk number is a 16-bit counter
constexpr qint64 max_image_bytes = qint64(max_chunks) * chunk_bytes; // 15,793,935
constexpr quint64 max_firmware_number = 4294967295u;

// The header's fields, worked out before anything is sent.
struct Header {
    std::uint32_t firmware_number = 0;
    std::uint32_t image_size = 0;
    std::array<std::uint8_t, 2> version_code{};
    std::array<std::uint8_t, 3> package_version{};
};

// Why a header cannot be built: a text for the log and one for the operator.
struct Refusal {
    QString log_text;
    QString operator_text;
};

// Either the header or the reason it cannot be sent.
struct HeaderPlan {
    std::optional<Header> header;
    Refusal refusal;
};

// The first run of decimal digits in the image's file name (arm_5.bin gives 5);
// a run past 64 bits gives the largest number. Refused without a digit.
Parsed<quint64> firmware_number(const QString& image_file_name);

// Characters 1-2 and 3-4 of the version code text, each read as hex (1001
// gives 0x10 0x01, 105 gives 0x10 0x05); refused for fewer than 3 characters
// or a non-hex character among the first four.
Parsed<std::array<std::uint8_t, 2>> version_code_bytes(const QString& version_code_text);

// The text captured by "arm_server_V(.*)_\d+\.zip" in the package name
// (arm_server_V1.2.3_beta_7.zip gives 1.2.3_beta); refused without a match.
Parsed<QString> package_version_text(const QString& package_file_name);

// Every field of the header from the image's name and size, the version code
// text and the package name; a refusal names the first field that does not fit.
HeaderPlan work_out_header(const QString& image_file_name, qint64 image_size,
                           const QString& version_code_text, const QString& package_file_name);

std::vector<int> header_packet(const Header& header);
// A data packet with 1 to 241 image bytes and its chunk number (1..65535).
std::vector<int> data_packet(int chunk_number, const char* bytes, int count);
// BB BB 05 02 03 00 00 00 FB: a data packet without bytes, chunk number 0.
std::vector<int> end_packet();
// BB BB 03 03 03 00 FA.
std::vector<int> finish_packet();

// The share of the image sent: sent / size in double precision, times 100, truncated.
int transfer_percent(qint64 sent, qint64 size);

} // namespace firmware_packets
