// ink_bench STAGE_DIR
//
// The ten couplets (each line a run of the job) and a fixed sample of 600 glyph
// store characters (in lines of seven), written on armsim's arm model in memory
// with the frames the job sends: once dipped before every character, once as the
// dip plan says. From the sheet's ink: the lightest stroke's mean density (of a
// fresh dip's), the share of strokes that go dry, the dips per couplet (fourteen
// characters) and the arm's own time per line.
#include "arm_model.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"
#include "planning/dip_plan.h"
#include "sim_frames.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using namespace sim_frames;

namespace {

const QString down_height = QStringLiteral("85.30");
constexpr double spacing = 150;
constexpr int sample_size = 600;

struct Figures {
    double lightest = 1; // the lightest stroke's mean density
    QString lightest_at; // its character and stroke
    int strokes = 0;
    int dry = 0; // strokes with any streaks
    int dips = 0;
    int characters = 0;
    int lines = 0;
    double seconds = 0; // the arm's own time, all lines
};

Bytes move_zero() {
    return command(121, 4);
}
Bytes table_zero() {
    return command(190, 3, {136, 4, 1});
}

// Runs the arm until it stands and the table has arrived.
void settle(armsim::ArmModel& arm) {
    do {
        arm.report_sent();
        arm.tick(0.01);
    } while (!arm.motion().idle() || arm.table().moving());
}

void dip(armsim::ArmModel& arm, const armsim::SimConfig& config) {
    const auto& s = config.ink_stone;
    arm.handle_frame(control_signal(1));
    arm.handle_frame(point_move(3, Vec3{s[0], s[1], s[2]}));
    arm.handle_frame(point_move(4, Vec3{0, -25, 11}));
    arm.handle_frame(point_move(4, Vec3{0, -25, 20}));
    settle(arm);
}

// One line as the job writes it, dipped as the plan says; the ink of each stroke
// read off the sheet as it is drawn.
void write_line(const std::vector<QString>& texts, const QStringList& names, const DipPlan& plan,
                Figures& f) {
    armsim::SimConfig config;
    config.table_time = 0.5;
    armsim::ArmModel arm(config);
    const double before = arm.times().moving + arm.times().drawing + arm.times().table;
    for (size_t c = 0; c < texts.size(); ++c) {
        const int ci = int(c);
        if (plan.dips_at_start(ci)) {
            dip(arm, config);
            ++f.dips;
        }
        arm.handle_frame(table_position(spacing * ci));
        settle(arm);
        arm.handle_frame(control_signal(1));
        int number = 1;
        for (const QString& stroke : cut_strokes(texts[c])) {
            const StrokeParse parsed = parse_stroke(stroke, down_height);
            if (!parsed.path)
                break;
            if (number > 1 && plan.dips_before(ci, number - 1)) {
                arm.handle_frame(point_move(4, Vec3{0, 0, 20}));
                dip(arm, config);
                ++f.dips;
            }
            const auto& s = parsed.path->start_point_coor;
            arm.handle_frame(path_start(number, Vec3{s[0], s[1], s[2]}));
            const size_t strip = arm.sheet().strip_count() - 1;
            const size_t first = arm.sheet().traces(strip).size();
            const auto& points = parsed.path->points;
            for (size_t at = 0; at < points.size(); at += 18) {
                std::vector<Vec3> slice;
                for (size_t k = at; k < std::min(points.size(), at + 18); ++k)
                    slice.push_back(Vec3{points[k].x, points[k].y, points[k].z});
                arm.handle_frame(path_points(slice));
            }
            arm.handle_frame(path_end());
            settle(arm);
            // The stroke's ink: density weighted by the area each trace covers.
            const std::vector<armsim::InkTrace>& traces = arm.sheet().traces(strip);
            double area = 0, dark = 0;
            bool dry = false;
            for (size_t k = first; k < traces.size(); ++k) {
                const armsim::InkTrace& t = traces[k];
                const double a = std::hypot(t.x1 - t.x0, t.y1 - t.y0) * (t.w0 + t.w1) / 2;
                area += a;
                dark += a * t.density;
                dry = dry || t.dry;
            }
            const double mean = area > 0 ? dark / area : 1;
            if (mean < f.lightest) {
                f.lightest = mean;
                f.lightest_at = QStringLiteral("%1 stroke %2").arg(names.value(ci)).arg(number);
            }
            ++f.strokes;
            f.dry += dry;
            ++number;
        }
        arm.handle_frame(control_signal(5));
        arm.handle_frame(point_move(4, Vec3{0, 0, 20}));
        arm.handle_frame(move_zero());
        arm.handle_frame(table_zero());
        settle(arm);
        ++f.characters;
    }
    ++f.lines;
    f.seconds += arm.times().moving + arm.times().drawing + arm.times().table - before;
}

struct Line {
    std::vector<QString> texts;
    QStringList names;
};

void measure(const char* label, const std::vector<Line>& lines, Figures& per_character,
             Figures& planned) {
    const InkFigures figures = InkFigures::simulator_brush();
    for (const Line& line : lines) {
        const LineInk ink = line_ink(line.texts, down_height, spacing, BrushCurve::default_curve());
        write_line(line.texts, line.names, dip_per_character(ink, figures), per_character);
        write_line(line.texts, line.names, plan_dips(ink, figures), planned);
    }
    for (const auto& [how, f] :
         {std::pair<const char*, const Figures&>{"a dip per character", per_character},
          {"the plan", planned}}) {
        std::printf("%s, %s: lightest stroke %.3f of a fresh dip (%s), dry strokes %.1f %% "
                    "(%d of %d), %.1f dips a couplet, %.1f s a line\n",
                    label, how, f.lightest, qPrintable(f.lightest_at),
                    100.0 * f.dry / std::max(1, f.strokes), f.dry, f.strokes,
                    14.0 * f.dips / std::max(1, f.characters), f.seconds / std::max(1, f.lines));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: ink_bench STAGE_DIR\n");
        return 2;
    }
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    std::vector<Line> couplets;
    for (const Couplet& couplet : couplet_table()) {
        const QString text = couplet.upper_text + couplet.lower_text;
        for (int half = 0; half < 2; ++half) {
            Line line;
            const size_t from = half ? upper_line_length : 0;
            const size_t to = half ? couplet.glyph_ids.size() : size_t(upper_line_length);
            for (size_t i = from; i < to; ++i) {
                line.texts.push_back(read_stroke_file(couplet.glyph_ids[i]));
                line.names << text.mid(int(i), 1);
            }
            couplets.push_back(line);
        }
    }
    const Parsed<std::shared_ptr<const GlyphStore>> opened =
        GlyphStore::open(QStringLiteral("glyphs/glyphs.bin"));
    if (!opened) {
        std::fprintf(stderr, "%s\n", qPrintable(opened.error()));
        return 1;
    }
    const std::shared_ptr<const GlyphStore> store = *opened;
    // Every n-th character of the store in code point order: the same 600 each run.
    std::vector<char32_t> all = store->code_points();
    std::sort(all.begin(), all.end());
    std::vector<Line> sample;
    const size_t step = all.size() / sample_size;
    for (size_t k = 0; k < sample_size; ++k) {
        if (k % upper_line_length == 0)
            sample.emplace_back();
        const char32_t c = all[k * step];
        const Parsed<GlyphRecord> glyph = store->record(c);
        if (!glyph) {
            std::fprintf(stderr, "%s\n", qPrintable(glyph.error()));
            return 1;
        }
        sample.back().texts.push_back(glyph_stroke_text(*glyph, BrushCurve::default_curve()));
        sample.back().names << QString::fromUcs4(&c, 1);
    }
    Figures couplet_dipped, couplet_planned, sample_dipped, sample_planned;
    measure("ten couplets", couplets, couplet_dipped, couplet_planned);
    measure("600 store characters", sample, sample_dipped, sample_planned);
    std::printf("ink: the plan's lightest stroke %.3f and %.3f of a fresh dip (goal >= 0.85), "
                "dry strokes %.1f %% and %.1f %% (goal 0), dips a couplet %.1f and %.1f against "
                "14, line time %.1f s and %.1f s against %.1f s and %.1f s (couplets, sample)\n",
                couplet_planned.lightest, sample_planned.lightest,
                100.0 * couplet_planned.dry / std::max(1, couplet_planned.strokes),
                100.0 * sample_planned.dry / std::max(1, sample_planned.strokes),
                14.0 * couplet_planned.dips / couplet_planned.characters,
                14.0 * sample_planned.dips / sample_planned.characters,
                couplet_planned.seconds / couplet_planned.lines,
                sample_planned.seconds / sample_planned.lines,
                couplet_dipped.seconds / couplet_dipped.lines,
                sample_dipped.seconds / sample_dipped.lines);
    return 0;
}
