#pragma once

// The tone table installed beside the glyph store, read once.

#include "layout/tone_table.h"

#include <QString>

#include <memory>

// <cwd>/glyphs/tones.txt.
QString tone_table_path(const QString& cwd);

// The table at `path`; null and *error when it is missing or holds nothing.
std::shared_ptr<const ToneTable> load_tone_table(const QString& path, QString* error);
