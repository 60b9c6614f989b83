// The controller's brush: its curve from settings.ini, refused at start when it
// cannot be used, and "画笔测试", the pattern by which an operator measures it.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "glyphs/brush_test_pattern.h"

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

BrushCurve MainWindow::load_brush_curve() {
    const BrushSetting setting = BrushCurve::read_setting(load_settings().brush_points);
    if (setting.curve)
        return *setting.curve;
    log_info(QStringLiteral("[brush] points in settings.ini refused, the default brush is used: %1")
                 .arg(describe_brush_refusal(setting.refusal)));
    // Once the window runs, so the message has a window to stand over.
    const QString problem = brush_refusal_text(setting.refusal);
    QTimer::singleShot(0, this, [problem] {
        show_hint(QStringLiteral("settings.ini 中 [brush] 的画笔曲线不可用：%1。已改用默认画笔。")
                      .arg(problem));
    });
    return BrushCurve::default_curve();
}

void MainWindow::wire_brush_controls() {
    action_brush_test = new QAction(QStringLiteral("画笔测试"), this);
    action_brush_test->setObjectName(QStringLiteral("action_brush_test"));
    menu_3->addAction(action_brush_test);
}
