// The teach and setting controls of the main window against the arm simulator:
// the pen-lift height refused or sent, the down height and the ink-stone
// position taught from the latest report, and the field copies of the job.
#include "base/logging.h"
#include "link/arm_state.h"
#include "link/motion_waits.h"
#include "tests/link/sim_link.h"
#include "tests/support/armsim_process.h"
#include "tests/support/message_recorder.h"
#include "tests/support/waiting.h"
#include "ui/job_settings.h"
#include "ui/main_window.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <future>
#include <memory>

namespace {

// Waits until the arm's reports stand still: the same position in several
// reports in a row.
bool reports_at_rest() {
    QStringList last = arm_state().reported_position();
    int reports = arm_state().status_reports, same = 0;
    return wait_until(
        [&] {
            if (arm_state().status_reports == reports)
                return false;
            reports = arm_state().status_reports;
            const QStringList now = arm_state().reported_position();
            same = now == last ? same + 1 : 0;
            last = now;
            return same >= 3;
        },
        5000);
}

} // namespace

class TestTeachControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pen_lift_height_data();
    void pen_lift_height();
    void taught_before_any_report();
    void taught_from_the_latest_report();
    void job_reads_copies_of_the_fields();
    void sliding_distance_button_does_nothing();

private:
    void connect_window();

    std::unique_ptr<ArmsimProcess> sim;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MainWindow> window;
};

void TestTeachControls::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
    sim = std::make_unique<ArmsimProcess>(QStringList{"--speed", "400"});
    QVERIFY(sim->started());
}

void TestTeachControls::init() {
    // Every case starts from a first run: nothing taught is kept from the case before.
    QFile::remove(QStringLiteral("kept_values.ini"));
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    window = std::make_unique<MainWindow>();
    const QString device = sim->device();
    window->connection().list_ports = [device] { return QStringList{device}; };
}

void TestTeachControls::cleanup() {
    window.reset();
    messages.reset();
    arm_state().reset();
}

void TestTeachControls::connect_window() {
    const QString version_query = QStringLiteral("BB BB 02 02 02 FC");
    const int queries = sim->frame_hex().count(version_query);
    window->connection().refresh();
    window->form().pushButton_16->click();
    QVERIFY(arm_state().ping_flag);
    // Wait for the first report, which replaces the initial ink-stone texts,
    // and until the simulator has logged the version query that connecting
    // sends last, so that no frame of the connect counts as a step's.
    QVERIFY(wait_until([] { return arm_state().reported_z() != "85.30"; }, 3000));
    QVERIFY(wait_until([&] { return sim->frame_hex().count(version_query) > queries; }, 3000));
}

void TestTeachControls::pen_lift_height_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("link_up");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("hints");
    const QStringList none;
    const QStringList range{QStringLiteral("抬笔高度为0-30")};
    const QStringList whole{QStringLiteral("参数为整数")};
    QTest::newRow("30") << "30" << true << QStringList{"BB BB 03 43 03 1E 9C"} << none;
    QTest::newRow("0") << "0" << true << QStringList{"BB BB 03 43 03 00 BA"} << none;
    QTest::newRow("7 with blanks") << " 7 " << true << QStringList{"BB BB 03 43 03 07 B3"} << none;
    QTest::newRow("+7") << "+7" << true << QStringList{"BB BB 03 43 03 07 B3"} << none;
    QTest::newRow("31") << "31" << true << none << range;
    QTest::newRow("-1") << "-1" << true << none << range;
    QTest::newRow("too many digits") << "99999999999999999999" << true << none << range;
    QTest::newRow("2.5") << "2.5" << true << none << whole;
    QTest::newRow("letters") << "abc" << true << none << whole;
    QTest::newRow("empty") << "" << true << none << whole;
    QTest::newRow("link down, 20")
        << "20" << false << none << QStringList{QStringLiteral("请连接机械臂")};
    QTest::newRow("link down, letters")
        << "abc" << false << none << QStringList{QStringLiteral("请连接机械臂")};
}

void TestTeachControls::pen_lift_height() {
    QFETCH(QString, text);
    QFETCH(bool, link_up);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, hints);
    connect_window();
    arm_state().ping_flag = link_up;
    window->form().lineEdit_3->setText(text);
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_18->click(); }), frames);
    QCOMPARE(messages->texts(), hints);
    QCOMPARE(window->form().lineEdit_3->text(), text); // the field keeps the operator's text
}

void TestTeachControls::taught_before_any_report() {
    window->form().lineEdit->setText("10");
    window->form().lineEdit_4->setText("1 2 3");
    window->form().pushButton_13->click();
    window->form().pushButton_20->click();
    QCOMPARE(window->form().lineEdit->text(), QStringLiteral("85.30"));
    QCOMPARE(window->form().lineEdit_4->text(), QStringLiteral("-7.39 -237.91 91.22"));
    QCOMPARE(arm_state().lnkstone_position2(), (QStringList{"-7.39", "-237.91", "91.22"}));
    QCOMPARE(messages->texts(), QStringList{});
}

void TestTeachControls::taught_from_the_latest_report() {
    connect_window();
    QVERIFY(linear_movement(-7.39, -237.91, 91.22));
    // The arm stands; every report now gives the same texts.
    QVERIFY(reports_at_rest());
    const QStringList at_ink_stone = arm_state().reported_position();
    QCOMPARE(at_ink_stone.size(), 3);
    QVERIFY(std::abs(at_ink_stone[2].toDouble() - 91.22) <= 0.02);

    QCOMPARE(frames_sent_by(*sim,
                            [&] {
                                window->form().pushButton_13->click();
                                window->form().pushButton_20->click();
                            }),
             QStringList{}); // teaching sends nothing
    QCOMPARE(window->form().lineEdit->text(), at_ink_stone[2]);
    QCOMPARE(window->form().lineEdit_4->text(), at_ink_stone.join(' '));
    QCOMPARE(arm_state().lnkstone_position2(), at_ink_stone);

    // The taught point is a snapshot: the arm moving on changes the live
    // position, not the copy the job visits, nor the fields.
    QVERIFY(linear_movement(20, -230, 100));
    QVERIFY(arm_state().reported_position() != at_ink_stone);
    QCOMPARE(arm_state().lnkstone_position2(), at_ink_stone);
    QCOMPARE(window->form().lineEdit_4->text(), at_ink_stone.join(' '));
    QCOMPARE(window->form().lineEdit->text(), at_ink_stone[2]);
}

void TestTeachControls::job_reads_copies_of_the_fields() {
    const std::shared_ptr<const JobSettings> copies = window->job_settings();
    QCOMPARE(copies->down_height(), QStringLiteral("85.30"));
    QCOMPARE(copies->spacing(), QStringLiteral("150"));

    window->form().lineEdit_2->clear();
    QTest::keyClicks(window->form().lineEdit_2, "120");
    connect_window();
    QVERIFY(linear_movement(0, -247, 100));
    QVERIFY(reports_at_rest());
    window->form().pushButton_13->click();
    const QString taught = window->form().lineEdit->text();
    QVERIFY(std::abs(taught.toDouble() - 100) <= 0.02);

    // Read from another thread, as the writing job does.
    auto read = std::async(std::launch::async, [copies] {
        return QStringList{copies->down_height(), copies->spacing()};
    });
    QCOMPARE(read.get(), (QStringList{taught, "120"}));
}

void TestTeachControls::sliding_distance_button_does_nothing() {
    connect_window();
    const QString spacing = window->form().lineEdit_2->text();
    QCOMPARE(frames_sent_by(*sim, [&] { window->form().pushButton_14->click(); }), QStringList{});
    QCOMPARE(window->form().lineEdit_2->text(), spacing);
    QCOMPARE(messages->texts(), QStringList{});
}

QTEST_MAIN(TestTeachControls)
#include "test_teach_controls.moc"
