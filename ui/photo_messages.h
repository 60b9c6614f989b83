#pragma once

// The operator's words for a photo that cannot be read.

#include "images/photo_refusal.h"

#include <QString>

#include <cstdint>
#include <vector>

QString photo_refusal_text(const PhotoProblem& problem);

// Reads a photo file whole, refusing one too large to be a photo before reading it.
// The bytes, or empty and *problem set.
std::vector<std::uint8_t> read_photo_file(const QString& path, PhotoProblem* problem);
