#pragma once

#include <QObject>
#include <QString>

#include <functional>

class MainWindow;
class OrdersRunner;
class OrdersWindow;
class QAction;
class QMenu;
struct TypedCoupletLimits;

// The orders: "订单…" opens the window of orders; at start a journal left by a
// crash shows its queue and offers to go on with the running order where it
// stopped; a fleet in settings.ini is joined. The runner writes the orders on
// `window`, as the operator would.
class OrdersPart : public QObject {
    Q_OBJECT
public:
    // `couplet_menu` gets "订单…"; the orders' window checks typed orders against `limits`.
    OrdersPart(QMenu* couplet_menu, MainWindow& window, std::function<TypedCoupletLimits()> limits,
               QObject* parent = nullptr);

    // Where the journal lies (set before the event loop runs).
    QString journal = QStringLiteral("orders/orders.journal");
    // The runner that writes them, made at its first use.
    OrdersRunner& runner();
    // The window of orders ("订单…"), shown and raised.
    OrdersWindow* show_window();
    QAction* orders_action() const { return action_orders; }

private:
    // A journal left by a crash, or a fleet configured: the runner takes over.
    void resume_orders();

    MainWindow& window;
    std::function<TypedCoupletLimits()> limits;
    QAction* action_orders = nullptr;
    OrdersRunner* orders_runner = nullptr;
    OrdersWindow* orders_window = nullptr;
};
