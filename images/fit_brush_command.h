#pragma once

// `Rozovoreziz --fit-brush PHOTO`: the brush curve fitted from a photo of 画笔测试's
// sheet, printed for scripts as settings.ini's [brush] line.

#include <QString>

#include <cstdio>

// Prints "points=..." on `out` and returns 0; or why the photo was refused on `err`
// and returns 1 (2 when the file cannot be read).
int fit_brush_command(const QString& photo_path, std::FILE* out, std::FILE* err);
