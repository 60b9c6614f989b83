#pragma once

#include "frame_codec.h"

#include <string>

namespace armsim {

// Writes a received firmware image to `path` whole: into a temporary file
// beside it first, then renamed, so a reader never sees half an image.
// Returns an error text, empty on success.
std::string write_firmware_image(const std::string& path, const Bytes& image);

} // namespace armsim
