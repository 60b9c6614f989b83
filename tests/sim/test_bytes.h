#pragma once

// Hex helpers shared by the simulator's tests.

#include "frame_codec.h"

#include <QByteArray>
#include <QString>

inline armsim::Bytes from_hex(const char* hex) {
    const QByteArray raw = QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
    return armsim::Bytes(raw.begin(), raw.end());
}

inline QString hex_of(const armsim::Bytes& bytes) {
    return QString::fromStdString(armsim::to_hex(bytes));
}
