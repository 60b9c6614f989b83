#include "glyphs/glyph_texts.h"

#include "base/guarded.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/stroke_file.h"

#include <QDir>

#include <algorithm>

namespace {

constexpr size_t kept_texts = 64;

// The built-in glyph of a character, or 0.
int builtin_glyph_of(char32_t character) {
    for (int id = 1; id <= builtin_glyph_count; ++id)
        if (builtin_glyph_character(id) == character)
            return id;
    return 0;
}

} // namespace

bool is_builtin_glyph(int glyph) {
    return glyph >= 1 && glyph <= builtin_glyph_count;
}

QString glyph_character(int glyph) {
    const char32_t code =
        is_builtin_glyph(glyph) ? builtin_glyph_character(glyph) : static_cast<char32_t>(glyph);
    return glyph > 0 && code != 0 && QChar::isPrint(code) ? QString::fromUcs4(&code, 1) : QString();
}

GlyphTexts::GlyphTexts(BrushCurve curve) : curve(std::move(curve)) {}

GlyphTexts::~GlyphTexts() = default;

const GlyphStore* GlyphTexts::store_locked() {
    if (!store_tried) {
        store_tried = true;
        const Parsed<std::shared_ptr<const GlyphStore>> opened =
            GlyphStore::open(glyph_store_path(QDir::currentPath()));
        if (opened) {
            store = *opened;
        } else {
            problem = opened.error();
            log_info(QStringLiteral("no glyph store, typed text is limited to the built-in "
                                    "glyphs: %1")
                         .arg(problem));
        }
    }
    return store.get();
}

QString GlyphTexts::store_problem() {
    QMutexLocker lock(&mutex);
    store_locked();
    return problem;
}

int GlyphTexts::conversions() {
    QMutexLocker lock(&mutex);
    return conversion_count;
}

bool GlyphTexts::has_strokes(char32_t character) {
    QMutexLocker lock(&mutex);
    if (const GlyphStore* glyphs = store_locked())
        return glyphs->contains(character);
    return builtin_glyph_of(character) != 0;
}

QString GlyphTexts::damage(int glyph) {
    // The failure's own text goes to the log.
    const auto file_damage = [](int id) {
        return run_guarded([id] { read_stroke_file(id); })
                   ? QString()
                   : QStringLiteral("the stroke file of glyph %1 cannot be read").arg(id);
    };
    if (is_builtin_glyph(glyph))
        return file_damage(glyph);
    if (glyph == brush_test_glyph)
        return QString();
    QMutexLocker lock(&mutex);
    const auto character = static_cast<char32_t>(glyph);
    if (const GlyphStore* glyphs = store_locked())
        return glyphs->record(character).error();
    if (const int id = builtin_glyph_of(character))
        return file_damage(id);
    return QStringLiteral("no stroke data for U+%1").arg(QString::number(glyph, 16).toUpper());
}

Parsed<GlyphRecord> GlyphTexts::glyph_record(int glyph) {
    QMutexLocker lock(&mutex);
    const GlyphStore* glyphs = store_locked();
    if (!glyphs)
        return Parsed<GlyphRecord>::refused(problem);
    const char32_t character =
        is_builtin_glyph(glyph) ? builtin_glyph_character(glyph) : static_cast<char32_t>(glyph);
    return glyphs->record(character);
}

BrushCurve GlyphTexts::brush() {
    QMutexLocker lock(&mutex);
    return curve;
}

void GlyphTexts::set_brush(BrushCurve brush) {
    QMutexLocker lock(&mutex);
    curve = std::move(brush);
    converted.clear();
}

namespace {

bool is_default_curve(const BrushCurve& curve) {
    const std::vector<BrushCurve::Point>& a = curve.points();
    const std::vector<BrushCurve::Point> b = BrushCurve::default_curve().points();
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& p, auto& q) {
               return p.depth == q.depth && p.width == q.width;
           });
}

} // namespace

QString GlyphTexts::text(int glyph) {
    if (glyph == brush_test_glyph)
        return brush_test_pattern();
    if (glyph >= placed_glyph_base) {
        if (const std::optional<PlacedText> p = placed(glyph))
            return p->text;
        fail(QStringLiteral("glyph %1 belongs to no chosen set").arg(glyph));
    }
    QMutexLocker lock(&mutex);
    // The built-in files hold the default brush's depths: another brush converts
    // their characters from the store (keyed apart from typed ones by the id).
    if (is_builtin_glyph(glyph)) {
        if (is_default_curve(curve) || !store_locked())
            return read_stroke_file(glyph);
        const auto kept = converted.find(glyph);
        if (kept != converted.end())
            return kept->second;
        const Parsed<GlyphRecord> record = store_locked()->record(builtin_glyph_character(glyph));
        if (!record) {
            log_info(QStringLiteral("glyph %1 from its file, the store has none: %2")
                         .arg(glyph)
                         .arg(record.error()));
            return read_stroke_file(glyph);
        }
        if (converted.size() >= kept_texts)
            converted.clear();
        ++conversion_count;
        return converted.emplace(glyph, glyph_stroke_text(*record, curve)).first->second;
    }
    const auto kept = converted.find(glyph);
    if (kept != converted.end())
        return kept->second;
    const auto character = static_cast<char32_t>(glyph);
    const GlyphStore* glyphs = store_locked();
    if (!glyphs) {
        // Without a store the built-in files still serve their characters.
        if (const int id = builtin_glyph_of(character))
            return read_stroke_file(id);
        fail(QStringLiteral("no stroke data for U+%1: %2")
                 .arg(QString::number(glyph, 16).toUpper(), problem));
    }
    const Parsed<GlyphRecord> record = glyphs->record(character);
    if (!record)
        fail(record.error());
    // Two couplets' characters are plenty to keep.
    if (converted.size() >= kept_texts)
        converted.clear();
    ++conversion_count;
    return converted.emplace(glyph, glyph_stroke_text(*record, curve)).first->second;
}

std::optional<GlyphRecord> GlyphTexts::record(char32_t character) {
    QMutexLocker lock(&mutex);
    const GlyphStore* glyphs = store_locked();
    if (!glyphs || !glyphs->contains(character))
        return std::nullopt;
    const Parsed<GlyphRecord> out = glyphs->record(character);
    if (!out) {
        log_info(out.error());
        return std::nullopt;
    }
    return *out;
}

void GlyphTexts::set_placed(std::vector<PlacedText> placed) {
    QMutexLocker lock(&mutex);
    placed_texts = std::move(placed);
}

std::optional<PlacedText> GlyphTexts::placed(int glyph) {
    QMutexLocker lock(&mutex);
    const long long index = static_cast<long long>(glyph) - placed_glyph_base;
    if (index < 0 || index >= static_cast<long long>(placed_texts.size()))
        return std::nullopt;
    return placed_texts[static_cast<std::size_t>(index)];
}
