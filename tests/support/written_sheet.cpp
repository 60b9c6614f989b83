#include "tests/support/written_sheet.h"

#include "arm_motion.h"
#include "glyphs/stroke_file.h"
#include "glyphs/stroke_parser.h"

#include <stdexcept>

namespace written_sheet {

namespace {

// Sends one stroke as the controller does: a path start, its points, the path end.
void send_stroke(armsim::ArmMotion& motion, const QString& stroke, std::uint16_t number) {
    const StrokeParse parsed = parse_stroke(stroke, QStringLiteral("85.30"));
    if (!parsed.path)
        throw std::runtime_error(
            QStringLiteral("stroke %1: %2").arg(number).arg(parsed.error).toStdString());
    const auto& s = parsed.path->start_point_coor;
    motion.path_start(number, armsim::Vec3{s[0], s[1], s[2]});
    std::vector<armsim::Vec3> points;
    for (const PathPoint& p : parsed.path->points)
        points.push_back(armsim::Vec3{p.x, p.y, p.z});
    motion.path_points(points);
    motion.path_end();
}

// Lets the arm carry out all it has been sent, every move inked onto the sheet.
void draw_until_idle(armsim::ArmMotion& motion, armsim::InkSheet& sheet, double table) {
    motion.report_sent();
    while (!motion.idle()) {
        motion.tick(0.004);
        for (const armsim::Move& move : motion.take_moves())
            sheet.ink(move, table);
    }
}

armsim::InkSheet write(const QStringList& characters, const armsim::Brush& brush, double spacing,
                       const armsim::InkFigures& ink,
                       const std::function<bool(int character, int stroke)>& dip_before) {
    armsim::InkSheet sheet(down_height2_value, ink, brush);
    for (int index = 0; index < characters.size(); ++index) {
        const double table = spacing * index;
        armsim::ArmMotion motion(400, armsim::ReachBox{});
        sheet.begin_character(table);
        sheet.dip(); // the job visits the ink stone before every character
        std::uint16_t number = 1;
        int stroke_index = 0;
        for (const QString& stroke : cut_strokes(characters[index])) {
            if (dip_before && dip_before(index, stroke_index++)) {
                // Whatever the arm still draws is laid before the dip.
                draw_until_idle(motion, sheet, table);
                sheet.dip();
            }
            send_stroke(motion, stroke, number++);
        }
        draw_until_idle(motion, sheet, table);
    }
    return sheet;
}

} // namespace

armsim::InkSheet write(const QStringList& characters, const armsim::Brush& brush, double spacing) {
    return write(characters, brush, spacing, armsim::InkFigures{}, {});
}

armsim::InkSheet write(const QStringList& characters, const armsim::Brush& brush,
                       const armsim::InkFigures& ink,
                       const std::function<bool(int character, int stroke)>& dip_before) {
    return write(characters, brush, 150, ink, dip_before);
}

} // namespace written_sheet
