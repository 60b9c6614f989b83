#include "ui/orders_headless.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "ui/main_window.h"
#include "ui/orders_runner.h"

#include <QComboBox>
#include <QTimer>

void serve_orders_headless(MainWindow& window, const QString& port) {
    set_message_presenter([](MessageKind, const QString& text) {
        log_info(QStringLiteral("message to the operator: %1").arg(text));
        return 1;
    });
    // No port listing replaces the port given.
    window.startup_listing_timer().stop();
    // After the window's own start: the journal read and the fleet joined.
    QTimer::singleShot(0, &window, [&window, port] {
        window.form().comboBox->addItem(port);
        window.form().comboBox->setCurrentText(port);
        window.connection().connect_port();
        OrdersRunner& runner = window.orders().runner();
        runner.set_auto_paper_feed(true);
        runner.start_taking();
    });
}
