#pragma once

// Stroke files: one text file per glyph below the working directory, listing
// the glyph's strokes as "m x y [z]" start lines and "l x y [z]" point lines.

#include <QString>
#include <QStringList>

// The stroke file of a glyph below the working directory `cwd`, with forward
// slashes throughout: <cwd>/defaultcouplets/word/1/<id>.txt.
QString stroke_file_path(int glyph_id, const QString& cwd);

// The most a stroke file may hold; the largest character takes a few KB.
constexpr int stroke_file_max_bytes = 1 << 20;

// The whole text of a glyph's stroke file below the present working directory.
// Throws a Failure naming the file when it cannot be opened or read, is no
// regular file (a pipe, a device) or holds more than stroke_file_max_bytes.
QString read_stroke_file(int glyph_id);

// Cuts a file text into stroke texts at every lower-case "m", dropping the
// letter and the empty pieces, in file order.
QStringList cut_strokes(const QString& text);
