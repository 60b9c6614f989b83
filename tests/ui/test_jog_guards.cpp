// What guards the brush around jogging and teaching, with the arm in memory:
// the read-out beside the jog controls follows the arm's reports, a down height
// taught far below the last one is asked about at the teach and at the start,
// and a line that would press past the depth bound is refused before anything moves.
#include "base/logging.h"
#include "link/command_catalogue.h"
#include "link/motion_waits.h"
#include "tests/link/sim_link.h"
#include "tests/ui/job_window.h"
#include "ui/jog_panel.h"
#include "ui/jog_readout.h"

#include <QFile>

class TestJogGuards : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void readout_follows_the_arm();
    void down_height_far_below_is_asked_data();
    void down_height_far_below_is_asked();
    void line_past_the_depth_bound_is_refused();
};

namespace {

bool readout_shows(MainWindow& window, const QString& part) {
    return wait_until([&] { return window.teach().arm_readout()->text().contains(part); }, 3000);
}

} // namespace

void TestJogGuards::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestJogGuards::readout_follows_the_arm() {
    MemoryJobWindow w;
    MainWindow& window = *w.window;
    QCOMPARE(window.teach().arm_readout()->text(),
             QStringLiteral("位置：未收到机械臂报告    滑动台 未知"));
    QVERIFY(w.connect_arm());
    QVERIFY(readout_shows(window, "x 0.00  y -247.00  z 144.00    "));
    QVERIFY(linear_movement(10, -250, 80));
    // Below the down height the read-out says how far.
    QVERIFY(readout_shows(window, "x 10.00  y -250.00  z 80.00（下降高度以下5.30）"));
    QVERIFY(set_sliding_table_position(450.0).sent());
    QVERIFY(readout_shows(window, "滑动台 前往450"));
    QCOMPARE(wait_sliding_table_in_position(), WaitEnd::done);
    QVERIFY(readout_shows(window, "滑动台 450 到位"));
    QVERIFY(sliding_table_move_to_zero().sent());
    QVERIFY(readout_shows(window, "滑动台 前往0"));
    QCOMPARE(wait_sliding_table_zero(), WaitEnd::done);
    QVERIFY(readout_shows(window, "滑动台 0 到位"));
    // The read-out stands beside the jog controls, clear of them and of the form.
    QCOMPARE(window.teach().arm_readout()->geometry(), QRect(230, 603, 461, 22));
    QCOMPARE(window.teach().jog_controls()->geometry(), QRect(230, 568, 461, 31));
}

void TestJogGuards::down_height_far_below_is_asked_data() {
    QTest::addColumn<double>("z");
    QTest::addColumn<std::vector<int>>("answers");
    QTest::addColumn<QString>("field");        // after the teach
    QTest::addColumn<QStringList>("messages"); // at the teach, then at the start
    QTest::addColumn<bool>("start");
    const QString teach = QStringLiteral("下降高度7.00比上次示教的85.30低78.30，确定设置吗?");
    const QString start = QStringLiteral("下降高度7.00比上次示教的85.30低78.30，确定开始吗?");
    QTest::newRow("15 below, taken")
        << 70.3 << std::vector<int>{} << "70.30" << QStringList{} << false;
    QTest::newRow("78 below, declined")
        << 7.0 << std::vector<int>{0} << "85.30" << QStringList{teach} << false;
    QTest::newRow("78 below, taken, declined at the start")
        << 7.0 << std::vector<int>{1, 0} << "7.00" << QStringList{teach, start} << true;
}

void TestJogGuards::down_height_far_below_is_asked() {
    QFETCH(double, z);
    QFETCH(std::vector<int>, answers);
    QFETCH(QString, field);
    QFETCH(QStringList, messages);
    QFETCH(bool, start);
    MemoryJobWindow w;
    MainWindow& window = *w.window;
    QVERIFY(w.connect_arm());
    QVERIFY(linear_movement(0, -247, z));
    QVERIFY(
        wait_until([&] { return std::abs(arm_state().reported_z().toDouble() - z) < 0.01; }, 3000));
    w.messages->queue_answers(answers);
    window.form().pushButton_13->click();
    QCOMPARE(window.form().lineEdit->text(), field);
    if (start) {
        window.form().pushButton->click();
        QCOMPARE(frames_sent_by(w.sim, [&] { window.form().pushButton_17->click(); }),
                 QStringList{});
        QCOMPARE(window.form().pushButton_17->text(), QStringLiteral("开始"));
    }
    QCOMPARE(w.messages->texts(), messages);
}

// A stroke file with a point at z 0, 85.3 below the down height: the start is
// refused, naming the character and the depth, and nothing goes to the arm.
void TestJogGuards::line_past_the_depth_bound_is_refused() {
    MemoryJobWindow w;
    MainWindow& window = *w.window;
    QFile deep(stroke_file_path(3, QDir::currentPath()));
    QVERIFY(deep.open(QIODevice::WriteOnly | QIODevice::Truncate));
    deep.write("m 10 100\nl 10 100 0\n");
    deep.close();
    QVERIFY(w.connect_arm());
    window.form().pushButton->click(); // 小黄城外芍药花: 城 is glyph 3
    QCOMPARE(frames_sent_by(w.sim, [&] { window.form().pushButton_17->click(); }), QStringList{});
    QCOMPARE(w.messages->texts().size(), 1);
    const QString refusal = w.messages->texts().first();
    QVERIFY2(refusal.contains(QStringLiteral("“城”")) && refusal.contains("85.30"),
             qPrintable(refusal));
    QVERIFY(!w.job_running());
    QCOMPARE(window.form().pushButton_17->text(), QStringLiteral("开始"));
}

QTEST_MAIN(TestJogGuards)
#include "test_jog_guards.moc"
