#pragma once

#include "frame_codec.h"
#include "sim_config.h"

#include <optional>
#include <string>
#include <vector>

namespace armsim {

// The arm's side of a firmware transfer: takes the header, the numbered data
// chunks, the end and the finish packet, checks that the chunks run 1, 2, 3 ...
// and that their bytes add up to the header's size, and acknowledges each
// chunk (status 0), or refuses it (status 1) once the transfer is broken.
// Pure logic; the runner writes the finished image and carries out a hang-up.
class FirmwareReceiver {
public:
    struct Header {
        std::uint32_t firmware_number = 0;
        std::uint32_t image_size = 0;
        std::uint8_t version_code[2] = {0, 0};
        std::uint8_t package_version[3] = {0, 0, 0};
    };

    explicit FirmwareReceiver(const SimConfig& config);

    // One received firmware frame (function 1, 2 or 3 with control 3).
    void handle_frame(const Bytes& frame);
    // Advances delayed acknowledgements by dt seconds.
    void tick(double dt);
    // Seconds until the next delayed acknowledgement; negative when none is pending.
    double seconds_to_next_reply() const;

    std::vector<Bytes> take_replies();
    std::vector<std::string> take_notes();

    // The image of a transfer that ended with the finish packet, complete and
    // in order; given out once.
    std::optional<Bytes> take_image();
    // The arm is to drop the line now (the configured chunk arrived).
    bool hang_up_requested() const { return hang_up_; }

private:
    struct PendingAck {
        double due;
        std::uint8_t status;
    };

    void handle_header(const Bytes& f);
    void handle_data(const Bytes& f);
    void handle_end();
    void handle_finish();
    void acknowledge(std::uint8_t status);
    void break_transfer(std::string reason);

    SimConfig config_;
    std::optional<Header> header_;
    Bytes image_;
    std::optional<Bytes> finished_;
    unsigned next_chunk_ = 1;
    unsigned chunks_ = 0;
    bool end_seen_ = false;
    bool hang_up_ = false;
    std::string broken_;
    std::vector<PendingAck> pending_;
    std::vector<Bytes> replies_;
    std::vector<std::string> notes_;
};

} // namespace armsim
