#pragma once

// Frames the receiver benchmarks feed: any body framed as the arm frames it,
// and a status report with random joint figures.
#include "link/frame_codec.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <utility>
#include <vector>

namespace bench {

inline QByteArray frame(std::vector<int> body) {
    return build_frame(with_length(std::move(body))).bytes;
}

inline QByteArray status_report(QRandomGenerator& random) {
    std::vector<int> body(33, 0);
    body[0] = 10;
    body[1] = 80;
    for (int i = 3; i < 27; ++i)
        body[i] = static_cast<int>(random.bounded(100));
    return frame(body);
}

} // namespace bench
