#include "firmware_receiver.h"

#include <algorithm>
#include <utility>

namespace armsim {

namespace {

constexpr std::uint8_t fn_header = 1;
constexpr std::uint8_t fn_data = 2;
constexpr std::uint8_t fn_finish = 3;
constexpr std::uint8_t ctrl_write = 3;
constexpr std::size_t header_frame_size = 19;
// The most 65535 numbered chunks of 241 bytes can carry.
constexpr std::size_t max_image_bytes = std::size_t(65535) * 241;

std::uint32_t read_u32(const Bytes& f, std::size_t i) {
    return std::uint32_t(f[i]) << 24 | std::uint32_t(f[i + 1]) << 16 |
           std::uint32_t(f[i + 2]) << 8 | std::uint32_t(f[i + 3]);
}

} // namespace

FirmwareReceiver::FirmwareReceiver(const SimConfig& config) : config_(config) {}

void FirmwareReceiver::handle_frame(const Bytes& f) {
    if (f.size() < 6 || f[4] != ctrl_write)
        return;
    if (f[3] == fn_header)
        handle_header(f);
    else if (f[3] == fn_data && f.size() >= 9 && f[5] == 0)
        handle_end();
    else if (f[3] == fn_data)
        handle_data(f);
    else if (f[3] == fn_finish)
        handle_finish();
}

void FirmwareReceiver::break_transfer(std::string reason) {
    if (broken_.empty()) {
        broken_ = std::move(reason);
        notes_.push_back("firmware transfer broken: " + broken_);
    }
}

void FirmwareReceiver::handle_header(const Bytes& f) {
    // A new header starts a new transfer, whatever became of the one before.
    header_.reset();
    image_.clear();
    next_chunk_ = 1;
    chunks_ = 0;
    end_seen_ = false;
    broken_.clear();
    if (f.size() != header_frame_size) {
        break_transfer("header of " + std::to_string(f.size()) + " bytes, not 19");
        return;
    }
    Header h;
    h.firmware_number = read_u32(f, 5);
    h.image_size = read_u32(f, 9);
    h.version_code[0] = f[13];
    h.version_code[1] = f[14];
    for (std::size_t i = 0; i < 3; ++i)
        h.package_version[i] = f[15 + i];
    header_ = h;
    // The size is the sender's word: a header claiming 4 GiB reserves no more
    // than a transfer could ever bring.
    image_.reserve(std::min<std::size_t>(h.image_size, max_image_bytes));
    notes_.push_back(
        "firmware header: number " + std::to_string(h.firmware_number) + ", " +
        std::to_string(h.image_size) + " bytes, version code " +
        to_hex(Bytes{h.version_code[0], h.version_code[1]}) + ", package version " +
        to_hex(Bytes{h.package_version[0], h.package_version[1], h.package_version[2]}));
}

void FirmwareReceiver::handle_data(const Bytes& f) {
    const std::size_t n = f[5];
    const unsigned chunk = read_counter(f, 6);
    ++chunks_;
    if (!header_)
        break_transfer("chunk " + std::to_string(chunk) + " before any header");
    else if (f.size() != n + 9)
        break_transfer("chunk " + std::to_string(chunk) + " claims " + std::to_string(n) +
                       " bytes in a frame of " + std::to_string(f.size()));
    else if (chunk != next_chunk_)
        break_transfer("chunk " + std::to_string(chunk) + " where " + std::to_string(next_chunk_) +
                       " was due");
    else if (end_seen_)
        break_transfer("chunk " + std::to_string(chunk) + " after the end packet");
    else if (image_.size() + n > header_->image_size)
        break_transfer("chunk " + std::to_string(chunk) + " brings more than the header's " +
                       std::to_string(header_->image_size) + " bytes");
    if (broken_.empty()) {
        image_.insert(image_.end(), f.begin() + 8, f.begin() + 8 + std::ptrdiff_t(n));
        ++next_chunk_;
    }

    if (chunk == config_.hangup_chunk) {
        notes_.push_back("firmware chunk " + std::to_string(chunk) + ": hanging up");
        hang_up_ = true;
        return;
    }
    if (chunk == config_.drop_ack_chunk) {
        notes_.push_back("firmware chunk " + std::to_string(chunk) + " left unacknowledged");
        return;
    }
    if (chunk == config_.nak_chunk) {
        notes_.push_back("firmware chunk " + std::to_string(chunk) + " answered with status 1");
        acknowledge(1);
        return;
    }
    acknowledge(broken_.empty() ? 0 : 1);
}

void FirmwareReceiver::handle_end() {
    if (!header_) {
        break_transfer("end packet before any header");
        return;
    }
    end_seen_ = true;
    if (image_.size() != header_->image_size)
        break_transfer("end packet after " + std::to_string(image_.size()) + " of " +
                       std::to_string(header_->image_size) + " bytes");
    notes_.push_back("firmware end after " + std::to_string(chunks_) + " chunks");
}

void FirmwareReceiver::handle_finish() {
    if (header_ && !end_seen_)
        break_transfer("finish packet without an end packet");
    if (header_ && broken_.empty()) {
        notes_.push_back("firmware image complete: " + std::to_string(image_.size()) +
                         " bytes in " + std::to_string(chunks_) + " chunks");
        finished_ = std::move(image_);
    } else {
        notes_.push_back("firmware finish without a complete image" +
                         (broken_.empty() ? std::string() : ": " + broken_));
    }
    header_.reset();
    image_.clear();
    end_seen_ = false;
}

void FirmwareReceiver::acknowledge(std::uint8_t status) {
    if (config_.ack_delay <= 0)
        replies_.push_back(build_frame(fn_data, ctrl_write, Bytes{status}));
    else
        pending_.push_back({config_.ack_delay, status});
}

void FirmwareReceiver::tick(double dt) {
    if (pending_.empty())
        return;
    std::vector<PendingAck> still;
    for (PendingAck& ack : pending_) {
        ack.due -= dt;
        if (ack.due <= 0)
            replies_.push_back(build_frame(fn_data, ctrl_write, Bytes{ack.status}));
        else
            still.push_back(ack);
    }
    pending_ = std::move(still);
}

double FirmwareReceiver::seconds_to_next_reply() const {
    double next = -1;
    for (const PendingAck& ack : pending_) {
        if (next < 0 || ack.due < next)
            next = ack.due;
    }
    return next;
}

std::vector<Bytes> FirmwareReceiver::take_replies() {
    return std::exchange(replies_, {});
}

std::vector<std::string> FirmwareReceiver::take_notes() {
    return std::exchange(notes_, {});
}

std::optional<Bytes> FirmwareReceiver::take_image() {
    return std::exchange(finished_, std::nullopt);
}

} // namespace armsim
