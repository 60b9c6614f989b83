// orders_shots --port DEVICE --out DIR [--watch FILE]
//
// The pictures of the orders for the README: the window of orders against the
// arm (its first order written, waiting for "换纸完成"), and with --watch the
// text that "rozo-fleet watch --once" printed, drawn as a terminal shows it.
// Run in the staged installation (the glyph store) under any Qt platform.
#include "base/guarded.h"
#include "base/logging.h"
#include "base/operator_messages.h"
#include "base/polling_wait.h"
#include "link/arm_state.h"
#include "ui/main_window.h"
#include "ui/orders_runner.h"
#include "ui/orders_window.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextStream>

using namespace std::chrono_literals;

namespace {

bool draw_watch(const QString& text_path, const QString& png) {
    QFile file(text_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    QFont font(QStringLiteral("WenQuanYi Zen Hei Mono"), 13);
    font.setStyleHint(QFont::Monospace);
    const QFontMetrics metrics(font);
    int width = 0;
    for (const QString& l : lines)
        width = std::max(width, metrics.horizontalAdvance(l));
    QImage image(width + 32, metrics.lineSpacing() * lines.size() + 24, QImage::Format_RGB32);
    image.fill(QColor(30, 30, 30));
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(220, 220, 220));
    int y = 12 + metrics.ascent();
    for (const QString& l : lines) {
        painter.drawText(16, y, l);
        y += metrics.lineSpacing();
    }
    painter.end();
    return image.save(png);
}

} // namespace

int main(int argc, char* argv[]) {
    install_log_files({QStringLiteral("test.log")});
    arm_state().reset();
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({{"port", "The arm's device.", "device"},
                       {"out", "Folder for the pictures.", "dir"},
                       {"watch", "Draw this fleet watch text too.", "file"}});
    parser.process(app);
    const QString out = parser.value("out");
    if (parser.isSet("watch") &&
        !draw_watch(parser.value("watch"), out + QStringLiteral("/fleet-watch.png")))
        return 1;
    if (!parser.isSet("port"))
        return 0;
    set_message_presenter([](MessageKind, const QString& text) {
        log_info(QStringLiteral("message to the operator: %1").arg(text));
        return 1;
    });
    QTemporaryDir dir;
    MainWindow window;
    window.update_check_timer().stop();
    window.startup_listing_timer().stop();
    window.orders().journal = dir.filePath(QStringLiteral("orders.journal"));
    window.form().comboBox->addItem(parser.value("port"));
    window.connection().connect_port();
    OrdersRunner& runner = window.orders().runner();
    runner.add_order(QStringLiteral("一帆风顺年年好"), QStringLiteral("万事如意步步高"));
    // The held order is a whole set, so the set's columns show.
    const QString held = runner.add_order(
        QStringLiteral("春风得意"), QStringLiteral("马到成功"),
        {QStringLiteral("万事如意"), 72, QStringLiteral("王先生"), QStringLiteral("李四")});
    runner.add_order(QStringLiteral("福如东海"), QStringLiteral("寿比南山"));
    runner.change([&](OrdersState& s) { s.queue.set_held(held, true); });
    OrdersWindow* orders = window.orders().show_window();
    runner.start_taking();
    // The first order written: its history row, and the arm waiting for paper.
    WaitStops stops;
    stops.deadline = WaitDeadline(std::chrono::minutes(5));
    bool paper = false;
    const bool done = poll_until(
                          [&] {
                              if (runner.phase() == OrdersRunner::Phase::waiting_for_paper) {
                                  if (!runner.book().state().history.empty())
                                      return true;
                                  if (!paper)
                                      orders->findChild<QPushButton*>("paper_button")->click();
                                  paper = true;
                              } else {
                                  paper = false;
                              }
                              return false;
                          },
                          50ms, stops) == WaitEnd::done;
    orders->show_state();
    const bool saved = orders->grab().save(out + QStringLiteral("/orders-window.png"));
    QTextStream(stdout) << (done && saved ? "saved " : "not saved ") << out << "/orders-window.png"
                        << Qt::endl;
    return done && saved ? 0 : 1;
}
