// The brush from a photo: "从照片校准画笔…" after "画笔测试", the accepted curve
// used from the next character on; "检查作品…", the line written last scored
// from a photo; and the values kept across restarts, the taught ones and the
// curve.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/logging.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "images/brush_fit.h"
#include "link/arm_state.h"
#include "ui/brush_photo_dialog.h"
#include "ui/kept_values.h"
#include "ui/work_check_dialog.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>

namespace {

// Changes are written once typing has paused this long, and at the window's end.
constexpr int keep_delay_ms = 500;

} // namespace

void MainWindow::wire_brush_photo_controls() {
    action_brush_photo = new QAction(QStringLiteral("从照片校准画笔…"), this);
    action_brush_photo->setObjectName(QStringLiteral("action_brush_photo"));
    menu_3->addAction(action_brush_photo);
    connect(action_brush_photo, &QAction::triggered, this, &MainWindow::brush_from_photo);
    action_check_work = new QAction(QStringLiteral("检查作品…"), this);
    action_check_work->setObjectName(QStringLiteral("action_check_work"));
    menu_3->addAction(action_check_work);
    connect(action_check_work, &QAction::triggered, this, &MainWindow::check_work);
}

void MainWindow::brush_from_photo() {
    run_guarded([&] {
        BrushPhotoDialog dialog(glyph_texts->brush(), ink_part->figures());
        if (dialog.exec() != 1 || !dialog.accepted_curve())
            return;
        if (dialog.accepted_ink())
            ink_part->accept_ink_figures(*dialog.accepted_ink());
        accept_brush_curve(*dialog.accepted_curve());
    });
}

void MainWindow::accept_brush_curve(const BrushCurve& curve) {
    glyph_texts->set_brush(curve);
    kept_brush_points = brush_points_text(curve).split(QStringLiteral(", "));
    log_info(QStringLiteral("brush curve accepted, used from the next character on: points=%1")
                 .arg(brush_points_text(curve)));
    keep_values();
    preview_part->show_next_line();
}

void MainWindow::restore_kept_values() {
    QString problems;
    const KeptValues kept = load_kept_values(&problems);
    if (!problems.isEmpty())
        log_info(QStringLiteral("%1: some values not taken: %2").arg(kept_values_file, problems));
    if (kept.down_height)
        ui.lineEdit->setText(*kept.down_height);
    if (kept.spacing)
        ui.lineEdit_2->setText(*kept.spacing);
    if (kept.pen_lift)
        ui.lineEdit_3->setText(*kept.pen_lift);
    // An accepted curve stands before settings.ini's. Both were checked as
    // they were read (load_kept_values names a refusal), so none is refused here.
    if (!kept.brush_points.isEmpty()) {
        if (const Parsed<BrushCurve> curve = BrushCurve::from_setting(kept.brush_points)) {
            glyph_texts->set_brush(*curve);
            kept_brush_points = kept.brush_points;
        }
    }
    // Accepted ink figures stand before settings.ini's.
    if (kept.ink)
        ink_part->restore(*kept.ink);
    if (kept.ink_stone) {
        arm_state().set_lnkstone_position2(*kept.ink_stone);
        teach_part->show_ink_stone(*kept.ink_stone);
    }
    keep_values_timer.setSingleShot(true);
    keep_values_timer.setInterval(keep_delay_ms);
    connect(&keep_values_timer, &QTimer::timeout, this, &MainWindow::keep_values);
    for (QLineEdit* field : {ui.lineEdit, ui.lineEdit_2, ui.lineEdit_3, ui.lineEdit_4})
        connect(field, &QLineEdit::textChanged, &keep_values_timer,
                static_cast<void (QTimer::*)()>(&QTimer::start));
}

void MainWindow::keep_values() {
    keep_values_timer.stop();
    run_guarded([&] {
        KeptValues kept;
        kept.down_height = ui.lineEdit->text();
        kept.spacing = ui.lineEdit_2->text();
        kept.pen_lift = ui.lineEdit_3->text();
        kept.ink_stone = arm_state().lnkstone_position2();
        kept.brush_points = kept_brush_points;
        kept.ink = ink_part->kept();
        const QString problem = save_kept_values(kept);
        if (!problem.isEmpty())
            log_info(QStringLiteral("the taught values could not be kept: %1").arg(problem));
    });
}

void MainWindow::check_work() {
    run_guarded([&] {
        const std::vector<int> chosen = arm_state().chose_couplet();
        if (chosen.empty() || chosen.front() == brush_test_glyph) {
            show_hint(QStringLiteral("请先选择对联"));
            return;
        }
        // The line written last: the upper one while the lower comes next.
        const int upper_length = job_part->upper_length();
        const bool upper =
            job_progress.line() == JobLine::lower || int(chosen.size()) <= upper_length;
        const auto split =
            chosen.begin() + std::min<std::ptrdiff_t>(upper_length, std::ptrdiff_t(chosen.size()));
        const std::vector<int> ids =
            upper ? std::vector<int>(chosen.begin(), split) : std::vector<int>(split, chosen.end());
        QStringList characters;
        WrittenLine line;
        line.spacing = field_number(settings_copy->spacing()).value_or(150);
        for (const int id : ids) {
            const Parsed<GlyphRecord> record = glyph_texts->glyph_record(id);
            if (!record) {
                log_info(QStringLiteral("no outline to check glyph %1 against: %2")
                             .arg(id)
                             .arg(record.error()));
                show_hint(QStringLiteral("没有安装字库，无法检查作品"));
                return;
            }
            characters << glyph_character(id);
            line.glyphs.push_back(*record);
        }
        WorkCheckDialog dialog(characters, line);
        dialog.exec();
    });
}
