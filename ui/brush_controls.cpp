// The controller's brush: its curve from settings.ini, refused at start when it
// cannot be used, and "画笔测试", the pattern by which an operator measures it.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "link/arm_state.h"
#include "writing/brush_test_pattern.h"

#include <QAction>
#include <QMenu>
#include <QTimer>

BrushCurve MainWindow::load_brush_curve() {
    QString problem;
    const std::optional<BrushCurve> curve =
        BrushCurve::from_setting(load_settings().brush_points, &problem);
    if (curve)
        return *curve;
    log_info(QStringLiteral("[brush] points in settings.ini refused, the default brush is used: %1")
                 .arg(problem));
    // Once the window runs, so the message has a window to stand over.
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
    connect(action_brush_test, &QAction::triggered, this, &MainWindow::brush_test);
}

// The pattern is chosen as a couplet of one character and started at once, so it
// is written, paused and ended as any line.
void MainWindow::brush_test() {
    if (defer_while_busy([this] { brush_test(); }))
        return;
    run_guarded([&] {
        if (job_progress.task_in_progress()) {
            show_hint(QStringLiteral("正在执行任务中"));
            return;
        }
        get_couplet({brush_test_glyph}, 1, true);
        startwrite();
    });
}
