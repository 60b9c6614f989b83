#pragma once

// Frames the controller sends, built for the simulator's tests.

#include "arm_motion.h"
#include "frame_codec.h"

#include <vector>

namespace sim_frames {

using armsim::Bytes;
using armsim::Vec3;

inline Bytes command(int function_id, int control, const Bytes& params = {}) {
    return armsim::build_frame(std::uint8_t(function_id), std::uint8_t(control), params);
}

// Point movement: type 3 absolute, 4 relative.
inline Bytes point_move(int type, Vec3 p) {
    Bytes params{std::uint8_t(type)};
    for (double v : {p.x, p.y, p.z, 0.0, 0.0, 0.0})
        armsim::append_number(params, v);
    return command(68, 4, params);
}

inline Bytes path_start(int number, Vec3 p) {
    Bytes params{1, 1};
    armsim::append_counter(params, std::uint16_t(number));
    for (double v : {p.x, p.y, p.z})
        armsim::append_number(params, v);
    return command(70, 4, params);
}

inline Bytes path_points(const std::vector<Vec3>& points) {
    Bytes params{2, std::uint8_t(points.size())};
    for (const Vec3& p : points) {
        for (double v : {p.x, p.y, p.z})
            armsim::append_number(params, v);
        params.push_back(5);
    }
    return command(70, 4, params);
}

inline Bytes path_end() {
    return command(70, 4, {3});
}

inline Bytes control_signal(int signal) {
    return command(65, 3, {std::uint8_t(signal)});
}

inline Bytes table_position(double position) {
    Bytes params{136, 6};
    armsim::append_number(params, position);
    return command(190, 3, params);
}

// One whole path: start, the points in one packet, end.
inline std::vector<Bytes> path(int number, const std::vector<Vec3>& points) {
    return {path_start(number, points.front()), path_points(points), path_end()};
}

} // namespace sim_frames
