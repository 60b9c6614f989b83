// The orders against the arm in memory: the queue written in turn, a held
// order passed over, "换纸完成" between sheets or paper fed automatically, the
// history with its pictures; a journal left by a crash shown and offered to go
// on at its character through the stall path; a CSV file imported with its bad
// rows named.
#include "fleet/fleet_client.h"
#include "fleet/fleet_worker.h"
#include "layout/lunar_date.h"
#include "orders/journal_file.h"
#include "orders/order_set.h"
#include "tests/support/redis_server.h"
#include "tests/ui/job_window.h"
#include "ui/orders_runner.h"
#include "ui/orders_window.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>

namespace {

// Each small glyph is one path of three packets: they say how many characters went out.
int characters_sent(const QStringList& hex) {
    int n = 0;
    for (const QString& frame : hex)
        n += frame_story::bytes_of(frame).value(3) == 70;
    return n / 3;
}

struct OrdersWindowFixture {
    QTemporaryDir dir;
    MemoryJobWindow w;
    OrdersWindowFixture() {
        w.drop_fixed_pauses();
        w.window->orders().journal = dir.filePath("orders.journal");
    }
    OrdersRunner& runner() { return w.window->orders().runner(); }
    OrdersState state() { return runner().book().state(); }
    template <typename T> T* find(const char* name) {
        return w.window->orders().show_window()->findChild<T*>(QString::fromLatin1(name));
    }
};

} // namespace

class TestOrders : public QObject {
    Q_OBJECT
private slots:
    void queue_written_in_turn();
    void set_written_at_its_layout();
    void crash_left_a_running_order_data();
    void crash_left_a_running_order();
    void csv_imported_with_bad_rows_named();
    void fleet_order_written_and_acknowledged();
};

void TestOrders::queue_written_in_turn() {
    OrdersWindowFixture f;
    QVERIFY(f.w.connect_arm());
    OrdersRunner& runner = f.runner();
    const QString first = runner.add_order("小黄城", "五里十");
    const QString held = runner.add_order("德为至", "心作良");
    const QString second = runner.add_order("秋风萧", "草木摇");
    f.runner().change([&](OrdersState& s) { s.queue.set_held(held, true); });
    f.find<QPushButton>("taking_button")->click();
    QPushButton* paper = f.find<QPushButton>("paper_button");
    // After each sheet the arm waits for the operator.
    QVERIFY(wait_until([&] { return paper->isEnabled(); }, 30000));
    QCOMPARE(f.state().running->order_id, first);
    QCOMPARE(f.state().running->line, 1);
    QCOMPARE(characters_sent(f.w.sim.frame_hex()), 3);
    paper->click();
    QVERIFY(wait_until([&] { return !f.state().history.empty() && paper->isEnabled(); }, 30000));
    QCOMPARE(f.state().history.front().order.id, first);
    QVERIFY(QImage(f.state().history.front().preview_path).width() > 0);
    QCOMPARE(characters_sent(f.w.sim.frame_hex()), 6);
    // Fed automatically from now on: the held order is passed over.
    f.find<QCheckBox>("auto_feed_box")->click();
    QVERIFY(wait_until([&] { return f.state().history.size() == 2; }, 30000));
    QCOMPARE(f.state().history.back().order.id, second);
    QCOMPARE(characters_sent(f.w.sim.frame_hex()), 12);
    QCOMPARE(f.state().queue.orders().size(), size_t(1));
    QCOMPARE(f.state().queue.orders().front().id, held);
    QVERIFY(!f.state().running);
    QVERIFY(wait_until(
        [&] {
            return f.find<QTableWidget>("history_table")->rowCount() == 2 &&
                   f.find<QLabel>("status_label")->text() == QStringLiteral("等待订单");
        },
        3000));
    // What the journal holds is what the window showed.
    QCOMPARE(load_journal_file(f.w.window->orders().journal).state.history.size(), size_t(2));
}

void TestOrders::set_written_at_its_layout() {
    QTemporaryDir dir;
    MemoryJobWindow w(quickest_arm, GlyphFixture::Kind::installed);
    w.drop_fixed_pauses();
    w.window->orders().journal = dir.filePath("orders.journal");
    QVERIFY(w.connect_arm());
    w.mark();
    OrdersWindow* window = w.window->orders().show_window();
    auto edit = [&](const char* name, const QString& text) {
        window->findChild<QLineEdit*>(QString::fromLatin1(name))->setText(text);
    };
    edit("upper_edit", QStringLiteral("天增岁月"));
    edit("lower_edit", QStringLiteral("春满乾坤"));
    edit("scroll_edit", QStringLiteral("万象更新"));
    edit("recipient_edit", QStringLiteral("王先生"));
    edit("name_edit", QStringLiteral("李四"));
    window->findChild<QSpinBox*>("size_box")->setValue(60);
    window->findChild<QPushButton*>("add_button")->click();
    OrdersRunner& runner = w.window->orders().runner();
    QCOMPARE(runner.book().state().queue.orders().size(), size_t(1));
    const Order order = runner.book().state().queue.orders().front();
    QCOMPARE(order.set, (OrderSet{QStringLiteral("万象更新"), 60, QStringLiteral("王先生"),
                                  QStringLiteral("李四")}));
    runner.set_auto_paper_feed(true);
    window->findChild<QPushButton*>("taking_button")->click();
    QVERIFY(wait_until([&] { return runner.book().state().history.size() == 1; }, 60000));
    // Every character, the scroll's and the inscription's too, at the table
    // position its layout gives, the strips in the order of the set's starts.
    const SetLayoutCheck laid = lay_out_set(
        order_set_request(order, clean_couplet_line(lunar_date_text(QDate::currentDate())),
                          w.window->couplet_limits().spacing.value_or(150)));
    QVERIFY(laid.layout);
    QStringList want;
    for (const std::vector<int>& line : job_lines(*laid.layout))
        for (const int index : line)
            want << QStringLiteral("table ") +
                        QString::number(laid.layout->characters[std::size_t(index)].table_position,
                                        'g', 10);
    const QRegularExpression position(QStringLiteral("^table -?[0-9.e+-]+$"));
    QCOMPARE(w.story().filter(position), want);
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestOrders::crash_left_a_running_order_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("character");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("characters"); // what the arm receives to the order's end
    QTest::newRow("upper line, second character")
        << 0 << 1 << QStringLiteral("上联在第2字“黄”处中断，从中断处继续？") << 2 + 3;
    QTest::newRow("lower line, third character")
        << 1 << 2 << QStringLiteral("下联在第3字“十”处中断，从中断处继续？") << 1;
}

void TestOrders::crash_left_a_running_order() {
    QFETCH(int, line);
    QFETCH(int, character);
    QFETCH(QString, question);
    QFETCH(int, characters);
    QTemporaryDir dir;
    const QString journal = dir.filePath("orders.journal");
    OrdersState left;
    const QString id = left.queue.add("小黄城", "五里十");
    left.queue.add("德为至", "心作良");
    left.running = OrderProgress{id, line, character, 150.0 * character, QDateTime()};
    QCOMPARE(save_journal_file(journal, left), QString());

    MemoryJobWindow w;
    w.drop_fixed_pauses();
    w.window->orders().journal = journal;
    // The next start shows the queue as it was and offers to go on.
    QVERIFY(wait_until([&] { return w.window->preview().continue_action()->isEnabled(); }, 5000));
    auto* table = w.window->orders().show_window()->findChild<QTableWidget*>("queue_table");
    QCOMPARE(table->rowCount(), 2);
    QVERIFY(table->item(0, 7)->text().startsWith(QStringLiteral("书写中")));
    QVERIFY(w.connect_arm());
    QVERIFY(w.messages->wait_for(1, 5000));
    QCOMPARE(w.messages->texts().last(), question);
    OrdersRunner& runner = w.window->orders().runner();
    runner.set_auto_paper_feed(true);
    QVERIFY(wait_until([&] { return runner.book().state().history.size() == 1; }, 30000));
    // Only what was not written whole went to the arm; the next order follows.
    QCOMPARE(characters_sent(w.sim.frame_hex()), characters);
    QVERIFY(wait_until([&] { return runner.book().state().history.size() == 2; }, 30000));
    QCOMPARE(characters_sent(w.sim.frame_hex()), characters + 6);
}

void TestOrders::csv_imported_with_bad_rows_named() {
    OrdersWindowFixture f;
    QTemporaryDir dir;
    QFile csv(dir.filePath("orders.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("upper,lower\n小黄城,五里十\n小黄城,\n德为至,心作良\n");
    csv.close();
    QCOMPARE(f.w.window->orders().show_window()->import_csv_file(csv.fileName()), 2);
    QCOMPARE(f.w.messages->texts().last(),
             QStringLiteral("已导入2个订单，以下各行未导入：\n第3行：下联不能为空"));
    QCOMPARE(f.state().queue.orders().size(), size_t(2));
    QVERIFY(wait_until([&] { return f.find<QTableWidget>("queue_table")->rowCount() == 2; }, 3000));
}

void TestOrders::fleet_order_written_and_acknowledged() {
    RedisServer server;
    QVERIFY(server.started());
    RedisLink link;
    FleetSettings settings;
    settings.configured = true;
    settings.endpoint.host = QStringLiteral("127.0.0.1");
    settings.endpoint.port = server.port();
    settings.name = QStringLiteral("arm-1");
    QCOMPARE(link.open(settings.endpoint), QString());
    FleetClient tool(link, "tool");
    QCOMPARE(tool.ensure_group(), QString());
    const QByteArray id = *tool.submit("小黄城", "五里十", 0);

    OrdersWindowFixture f;
    QVERIFY(f.w.connect_arm());
    f.runner().set_auto_paper_feed(true);
    f.runner().join_fleet(settings);
    f.runner().start_taking();
    QVERIFY(wait_until([&] { return f.state().history.size() == 1; }, 30000));
    QCOMPARE(f.state().history.front().order.id, "fleet:" + QString::fromLatin1(id));
    QCOMPARE(characters_sent(f.w.sim.frame_hex()), 6);
    // Acknowledged once written; the arm idle in the fleet, ready for the next.
    QVERIFY(wait_until(
        [&] {
            const auto arms = tool.arms();
            return tool.counts()->second == 0 && arms && arms->size() == 1 &&
                   arms->front().activity == ArmStatus::Activity::idle;
        },
        10000));
}

QTEST_MAIN(TestOrders)
#include "test_orders.moc"
