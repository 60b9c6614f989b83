#pragma once

#include "link/firmware_packets.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// How one image transfer is bounded and reported.
struct FirmwareTransferOptions {
    // How long the arm may take to acknowledge a chunk. It acknowledges within
    // a few tens of milliseconds; the bound leaves room for a flash erase.
    std::chrono::milliseconds ack_bound{3000};
    const std::atomic<bool>* link_lost = nullptr; // the receiver's stop request
    const std::atomic<bool>* cancelled = nullptr;
    std::function<void(int)> on_progress; // 0..100 after every data packet
};

// How a transfer ended; on failure, the texts for the log and the operator.
struct FirmwareTransferResult {
    bool ok = false;
    firmware_packets::Refusal failure;
};

// The acknowledgement wait looks this often; the pause follows every data packet.
constexpr std::chrono::milliseconds firmware_ack_period{40};
constexpr std::chrono::milliseconds firmware_chunk_pause{50};

// Sends the image at `image_path` to the arm through the shared port: the
// header (its fields all worked out first; nothing is sent if one does not
// fit), then the data chunks, each after the arm acknowledged the one before,
// then the end and finish packets once the last chunk is acknowledged. A
// packet that is not sent, a missing acknowledgement, a lost link or a closed
// port ends the transfer with no further packet.
FirmwareTransferResult send_firmware_image(const QString& image_path,
                                           const QString& version_code_text,
                                           const QString& package_file_name,
                                           const FirmwareTransferOptions& options = {});
