// The controller's brush: its curve from settings.ini, refused at start when it
// cannot be used; "画笔测试", the pattern by which an operator measures it;
// "从照片校准画笔…", the accepted curve used from the next character on; and
// "检查作品…", the line written last scored from a photo.
#include "ui/brush_part.h"

#include "base/guarded.h"
#include "base/logging.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "images/brush_fit.h"
#include "job/job_state.h"
#include "link/arm_state.h"
#include "ui/brush_photo_dialog.h"
#include "ui/job_settings.h"
#include "ui/work_check_dialog.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

namespace {

// Why the curve was refused, in the operator's words.
QString brush_refusal_text(const BrushSettingRefusal& refusal) {
    using Reason = BrushSettingRefusal::Reason;
    const QString n = QString::number(refusal.point);
    const QString value = QString::number(refusal.value), limit = QString::number(refusal.limit);
    switch (refusal.reason) {
    case Reason::not_two_numbers:
        return QStringLiteral("第%1点“%2”不是“深度 宽度”两个数").arg(n, refusal.entry);
    case Reason::negative_depth:
    case Reason::width_not_positive:
        return QStringLiteral("第%1点“%2”：深度不能为负，宽度须大于0").arg(n, refusal.entry);
    case Reason::too_deep:
        return QStringLiteral("第%1点“%2”的深度%3大于%4：画笔压不到这么深")
            .arg(n, refusal.entry, value, limit);
    case Reason::too_wide:
        return QStringLiteral("第%1点“%2”的宽度%3大于%4：画笔画不出这么宽")
            .arg(n, refusal.entry, value, limit);
    case Reason::depth_not_increasing:
        return QStringLiteral("第%1点的深度%2不大于前一点的%3：深度须逐点增加")
            .arg(n, value, limit);
    case Reason::width_not_increasing:
        return QStringLiteral("第%1点的宽度%2不大于前一点的%3：宽度须随深度增加")
            .arg(n, value, limit);
    case Reason::too_few_points:
        break;
    }
    return QStringLiteral("至少需要两个点");
}

} // namespace

BrushCurve load_brush_curve(QObject* context) {
    const BrushSetting setting = BrushCurve::read_setting(load_settings().brush_points);
    if (setting.curve)
        return *setting.curve;
    log_info(QStringLiteral("[brush] points in settings.ini refused, the default brush is used: %1")
                 .arg(describe_brush_refusal(setting.refusal)));
    // Once the window runs, so the message has a window to stand over.
    const QString problem = brush_refusal_text(setting.refusal);
    QTimer::singleShot(0, context, [problem] {
        show_hint(QStringLiteral("settings.ini 中 [brush] 的画笔曲线不可用：%1。已改用默认画笔。")
                      .arg(problem));
    });
    return BrushCurve::default_curve();
}

BrushPart::BrushPart(QMenu* couplet_menu, std::shared_ptr<GlyphTexts> texts, const JobState& job,
                     std::shared_ptr<const JobSettings> settings,
                     const std::optional<InkFigures>& ink, QObject* parent)
    : QObject(parent), glyph_texts(std::move(texts)), job(job), settings_copy(std::move(settings)),
      ink_figures(ink) {
    action_brush_test = new QAction(QStringLiteral("画笔测试"), this);
    action_brush_test->setObjectName(QStringLiteral("action_brush_test"));
    couplet_menu->addAction(action_brush_test);
    action_brush_photo = new QAction(QStringLiteral("从照片校准画笔…"), this);
    action_brush_photo->setObjectName(QStringLiteral("action_brush_photo"));
    couplet_menu->addAction(action_brush_photo);
    connect(action_brush_photo, &QAction::triggered, this, &BrushPart::brush_from_photo);
    action_check_work = new QAction(QStringLiteral("检查作品…"), this);
    action_check_work->setObjectName(QStringLiteral("action_check_work"));
    couplet_menu->addAction(action_check_work);
    connect(action_check_work, &QAction::triggered, this, &BrushPart::check_work);
}

void BrushPart::couplet_chosen(int length) {
    upper_length = length;
}

void BrushPart::brush_from_photo() {
    run_guarded([&] {
        BrushPhotoDialog dialog(glyph_texts->brush(), ink_figures);
        if (dialog.exec() != 1 || !dialog.accepted_curve())
            return;
        if (dialog.accepted_ink())
            emit ink_accepted(*dialog.accepted_ink());
        accept_brush_curve(*dialog.accepted_curve());
    });
}

void BrushPart::accept_brush_curve(const BrushCurve& curve) {
    glyph_texts->set_brush(curve);
    log_info(QStringLiteral("brush curve accepted, used from the next character on: points=%1")
                 .arg(brush_points_text(curve)));
    emit curve_accepted(curve);
}

void BrushPart::check_work() {
    run_guarded([&] {
        const std::vector<int> chosen = arm_state().chose_couplet();
        if (chosen.empty() || chosen.front() == brush_test_glyph) {
            show_hint(QStringLiteral("请先选择对联"));
            return;
        }
        // The line written last: the upper one while the lower comes next.
        const bool upper = job.line() == JobLine::lower || int(chosen.size()) <= upper_length;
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
