// The orders of the main window: "订单…" in the 对联 menu opens the window of
// orders; at start a journal left by a crash shows its queue and offers to go
// on with the running order where it stopped; a fleet in settings.ini is joined.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "fleet/fleet_settings.h"
#include "planning/typed_couplet.h"
#include "ui/orders_runner.h"
#include "ui/orders_window.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QTimer>

void MainWindow::wire_orders_controls() {
    action_orders = menu_3->addAction(QStringLiteral("订单…"));
    action_orders->setObjectName(QStringLiteral("action_orders"));
    connect(action_orders, &QAction::triggered, this, &MainWindow::show_orders_window);
    // Once the program has set where its journal lies.
    QTimer::singleShot(0, this, [this] { resume_orders(); });
}

OrdersRunner& MainWindow::orders() {
    if (!orders_runner) {
        orders_runner = new OrdersRunner(*this, orders_journal, this);
        QSettings ini(QStringLiteral("settings.ini"), QSettings::IniFormat);
        orders_runner->set_auto_paper_feed(
            ini.value(QStringLiteral("orders/autoPaperFeed"), false).toBool());
    }
    return *orders_runner;
}

OrdersWindow* MainWindow::show_orders_window() {
    if (!orders_window)
        orders_window = new OrdersWindow(
            orders(), [this] { return typed_couplet_limits(); }, this);
    orders_window->show();
    orders_window->raise();
    return orders_window;
}

void MainWindow::resume_orders() {
    run_guarded([&] {
        const FleetSettings fleet = load_fleet_settings();
        if (!fleet.refusal.isEmpty())
            log_info(QStringLiteral("fleet not joined: %1").arg(fleet.refusal));
        if (!fleet.password_issue.isEmpty())
            log_info(fleet.password_issue);
        const bool journal_left = QFileInfo::exists(orders_journal) ||
                                  QFileInfo::exists(orders_journal + QStringLiteral(".tmp")) ||
                                  QFileInfo::exists(orders_journal + QStringLiteral(".1"));
        const bool joining = fleet.configured && fleet.refusal.isEmpty();
        if (!journal_left && !joining)
            return;
        // Orders already under way were not left by a crash.
        if (orders_runner && orders_runner->phase() != OrdersRunner::Phase::stopped)
            return;
        OrdersRunner& runner = orders();
        if (joining && !runner.fleet())
            runner.join_fleet(fleet);
        if (runner.book().state().running) {
            show_orders_window();
            runner.offer_to_continue();
        }
    });
}

TypedCoupletLimits MainWindow::couplet_limits() const {
    return typed_couplet_limits();
}

void MainWindow::drop_stall() {
    preview_part->forget_stall();
}

void MainWindow::offer_stall_point(JobLine line, int character, double table_position,
                                   const QString& text) {
    if (job_part->replay_stall(line, character))
        preview_part->offer_stall_point(line, character, table_position, text);
}
