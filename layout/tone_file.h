#pragma once

// The tone table installed beside the glyph store, read once.

#include "layout/tone_table.h"

#include <QString>

#include <memory>

// <cwd>/glyphs/tones.txt.
QString tone_table_path(const QString& cwd);

// The table at `path`, or why not: missing, too large, or holding nothing.
Parsed<std::shared_ptr<const ToneTable>> load_tone_table(const QString& path);
