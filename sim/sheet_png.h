#pragma once

#include "sheet_render.h"

#include <string>

namespace armsim {

// Writes the picture as a PNG. The file is written beside the path and renamed into
// place, so a reader never sees half a picture. Returns an error text, empty on success.
std::string write_sheet_png(const SheetImage& image, const std::string& path);

// Writes a text file the same way.
std::string write_text_file(const std::string& text, const std::string& path);

} // namespace armsim
