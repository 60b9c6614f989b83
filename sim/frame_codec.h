#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace armsim {

using Bytes = std::vector<std::uint8_t>;

// Frame layout: 0xBB 0xBB, length, function id, control, parameters, checksum.
// The length counts function id, control and parameters.
constexpr std::uint8_t frame_header = 0xBB;
constexpr std::size_t frame_overhead = 4; // two header bytes, length, checksum
constexpr std::size_t max_frame_size = 255;

// Two's complement of the sum of bytes [first, last); 0x00 when the sum is a multiple of 256.
std::uint8_t checksum(const Bytes& bytes, std::size_t first, std::size_t last);

// True when a complete frame's last byte matches the checksum of bytes 3 through the one before.
bool checksum_ok(const Bytes& frame);

// Whole frame for a function id, control byte and parameter bytes.
Bytes build_frame(std::uint8_t function_id, std::uint8_t control, const Bytes& params);

// Appends the 4-byte number field: sign, 16-bit integer part, hundredths (rounded to
// the nearest hundredth, magnitudes above 65535.99 clamped).
void append_number(Bytes& out, double value);

// Decodes the number field at index i; hundredths bytes of 100 and more read as
// thousandths, as the controller's decimal text of them does.
double read_number(const Bytes& bytes, std::size_t i);

// Appends a 16-bit counter, high byte first.
void append_counter(Bytes& out, std::uint16_t value);

// Reads the 16-bit counter at index i.
std::uint16_t read_counter(const Bytes& bytes, std::size_t i);

// Bytes as uppercase hex pairs separated by single blanks ("BB BB 03").
std::string to_hex(const Bytes& bytes);

// Frame log line, without the line end: "<seconds, 3 decimals> [BAD ]<hex>".
std::string frame_log_line(double seconds, const Bytes& frame, bool checksum_ok);

} // namespace armsim
