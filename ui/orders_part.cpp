// The orders of the main window: "订单…" in the 对联 menu opens the window of
// orders; at start a journal left by a crash shows its queue and offers to go
// on with the running order where it stopped; a fleet in settings.ini is joined.
#include "ui/orders_part.h"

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

OrdersPart::OrdersPart(QMenu* couplet_menu, MainWindow& window,
                       std::function<TypedCoupletLimits()> limits, QObject* parent)
    : QObject(parent), window(window), limits(std::move(limits)) {
    action_orders = couplet_menu->addAction(QStringLiteral("订单…"));
    action_orders->setObjectName(QStringLiteral("action_orders"));
    connect(action_orders, &QAction::triggered, this, &OrdersPart::show_window);
    // Once the program has set where its journal lies.
    QTimer::singleShot(0, this, [this] { resume_orders(); });
}

OrdersRunner& OrdersPart::runner() {
    if (!orders_runner) {
        orders_runner = new OrdersRunner(window, journal, &window);
        QSettings ini(QStringLiteral("settings.ini"), QSettings::IniFormat);
        orders_runner->set_auto_paper_feed(
            ini.value(QStringLiteral("orders/autoPaperFeed"), false).toBool());
    }
    return *orders_runner;
}

OrdersWindow* OrdersPart::show_window() {
    if (!orders_window)
        orders_window = new OrdersWindow(runner(), limits, &window);
    orders_window->show();
    orders_window->raise();
    return orders_window;
}

void OrdersPart::resume_orders() {
    run_guarded([&] {
        const FleetSettings fleet = load_fleet_settings();
        if (!fleet.refusal.isEmpty())
            log_info(QStringLiteral("fleet not joined: %1").arg(fleet.refusal));
        if (!fleet.password_issue.isEmpty())
            log_info(fleet.password_issue);
        const bool journal_left = QFileInfo::exists(journal) ||
                                  QFileInfo::exists(journal + QStringLiteral(".tmp")) ||
                                  QFileInfo::exists(journal + QStringLiteral(".1"));
        const bool joining = fleet.configured && fleet.refusal.isEmpty();
        if (!journal_left && !joining)
            return;
        // Orders already under way were not left by a crash.
        if (orders_runner && orders_runner->phase() != OrdersRunner::Phase::stopped)
            return;
        OrdersRunner& taking = runner();
        if (joining && !taking.fleet())
            taking.join_fleet(fleet);
        if (taking.book().state().running) {
            show_window();
            taking.offer_to_continue();
        }
    });
}
