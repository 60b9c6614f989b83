#pragma once

// `Rozovoreziz --fit-brush PHOTO`: the brush curve and the ink figures fitted from a
// photo of 画笔测试's sheet, printed for scripts as settings.ini's [brush] lines.

#include <QString>

#include <cstdio>

// Prints "points=..." and, where the long stroke is read, the four ink keys on `out`
// and returns 0; or why the photo was refused on `err` and returns 1 (2 when the file
// cannot be read). A long stroke that cannot be read is told on `err`.
int fit_brush_command(const QString& photo_path, std::FILE* out, std::FILE* err);
