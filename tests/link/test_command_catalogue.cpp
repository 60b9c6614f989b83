// The command catalogue on the wire: the exact frames of every command, the
// values refused before sending, and what each command does while the link is
// down. The arm simulator (its core, in memory) logs every frame it receives.
#include "base/logging.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"
#include "link/motion_waits.h"
#include "sim_link.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <cmath>
#include <limits>

using Step = std::function<void()>;
Q_DECLARE_METATYPE(Step)

namespace {

const QString points_2 = QStringLiteral(
    "BB BB 1E 46 04 02 02 00 00 0C 32 01 00 B4 19 00 00 52 00 05 00 00 0D 00 01 00 B5 32 "
    "00 00 52 00 05 03");

std::vector<NumberValue> two_points() {
    return {12.5, -180.25, 82.0, 5, 13.0, -181.5, 82.0, 5};
}

// A point movement's frame goes out before its wait; a cancellation raised
// beforehand ends the wait at its first check. The waits have tests of their own.
const std::atomic<bool> already_cancelled{true};
const WaitStops no_wait{&already_cancelled, nullptr, WaitDeadline()};

QString frame_of_18_points() {
    QString hex = QStringLiteral("BB BB EE 46 04 02 12");
    for (int i = 0; i < 18; ++i)
        hex += QStringLiteral(" 00 00 0C 32 01 00 B4 19 00 00 52 00 05");
    return hex + QStringLiteral(" AC");
}

std::vector<NumberValue> points(int count) {
    std::vector<NumberValue> list;
    for (int i = 0; i < count; ++i)
        list.insert(list.end(), {12.5, -180.25, 82.0, 5});
    return list;
}

} // namespace

class TestCommandCatalogue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void frames_on_the_wire_data();
    void frames_on_the_wire();
    void link_down_data();
    void link_down();

private:
    QByteArray log_text() const;
    std::unique_ptr<MemoryLink> link;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<NoticeRecorder> notices;
};

void TestCommandCatalogue::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
    link = std::make_unique<MemoryLink>();
    QVERIFY(link->started());
}

void TestCommandCatalogue::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    notices = std::make_unique<NoticeRecorder>();
    link->open(false);
}

void TestCommandCatalogue::cleanup() {
    link->close();
    notices.reset();
    messages.reset();
    arm_state().reset();
}

QByteArray TestCommandCatalogue::log_text() const {
    QFile file("test.log");
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

void TestCommandCatalogue::frames_on_the_wire_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QStringList>("hints"); // the notices reported for the operator
    QTest::addColumn<bool>("port_open");
    QTest::addColumn<QString>("logged");

    // The frames on the wire are the subject here; each command's result is dropped.
    auto row = [](const char* name, Step step, QStringList frames, QStringList hints = {},
                  bool open = true, QString logged = {}) {
        QTest::newRow(name) << step << frames << hints << open << logged;
    };
    row("devices query", [] { (void)get_enclosure(); }, {"BB BB 02 83 02 7B"});
    row("pen-lift height 20", [] { (void)send_pen_lift_height(20); }, {"BB BB 03 43 03 14 A6"});
    row("move to zero", [] { (void)move_zero(); }, {"BB BB 02 79 04 83"});
    row("absolute move to the ink stone (numbers)",
        [] { linear_movement(-7.39, -237.91, 91.22, no_wait); },
        {"BB BB 1B 44 04 03 01 00 07 27 01 00 ED 5B 00 00 5B 16 00 00 00 00 00 00 00 00 00 00 "
         "00 00 CC"});
    row("absolute move to the ink stone (taught texts)",
        [] {
            linear_movement(QStringLiteral("-7.39"), QStringLiteral("-237.91"),
                            QStringLiteral("91.22"), no_wait);
        },
        {"BB BB 1B 44 04 03 01 00 07 27 01 00 ED 5B 00 00 5B 16 00 00 00 00 00 00 00 00 00 00 "
         "00 00 CC"});
    row("relative move 0, -25, 11", [] { relative_movement(0, -25, 11, no_wait); },
        {"BB BB 1B 44 04 04 00 00 00 00 01 00 19 00 00 00 0B 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 8F"});
    row("point movement with a value that cannot be encoded",
        [] { linear_movement(QStringLiteral("85."), 0, 0, no_wait); }, {});
    row("path start 1",
        [] {
            (void)single_path_start(1, {12.5, -180.25, 82.0});
        },
        {"BB BB 12 46 04 01 01 00 01 00 00 0C 32 01 00 B4 19 00 00 52 00 55"});
    row("path start 256",
        [] {
            (void)single_path_start(256, {12.5, -180.25, 82.0});
        },
        {"BB BB 12 46 04 01 01 01 00 00 00 0C 32 01 00 B4 19 00 00 52 00 55"});
    row("path points, two", [] { (void)single_path_middle_point(two_points()); }, {points_2});
    row("path points, 18 make 242 bytes", [] { (void)single_path_middle_point(points(18)); },
        {frame_of_18_points()});
    row(
        "path points, 7 values send nothing",
        [] {
            (void)single_path_middle_point({12.5, -180.25, 82.0, 5, 13.0, -181.5, 82.0});
        },
        {}, {}, true, "whole points");
    row("path end", [] { (void)single_path_end(); }, {"BB BB 03 46 04 03 B3"});
    row("sliding table enable off", [] { (void)sliding_table_enable(TableEnable::off); },
        {"BB BB 05 BE 03 88 03 00 B4"});
    row("sliding table enable on", [] { (void)sliding_table_enable(TableEnable::on); },
        {"BB BB 05 BE 03 88 03 01 B3"});
    row("sliding table position 450.0", [] { (void)set_sliding_table_position(450.0); },
        {"BB BB 08 BE 03 88 06 00 01 C2 00 EE"});
    row("sliding table position 1200.0", [] { (void)set_sliding_table_position(1200.0); },
        {"BB BB 08 BE 03 88 06 00 04 B0 00 FD"});
    row("sliding table position 0", [] { (void)set_sliding_table_position(0); },
        {"BB BB 08 BE 03 88 06 00 00 00 00 B1"});
    row("sliding table position 1200.01", [] { (void)set_sliding_table_position(1200.01); }, {},
        {"table position out of range"});
    row("sliding table position -0.01", [] { (void)set_sliding_table_position(-0.01); }, {},
        {"table position out of range"});
    row(
        "sliding table position NaN",
        [] { (void)set_sliding_table_position(std::numeric_limits<double>::quiet_NaN()); }, {},
        {"table position invalid"}, false);
    row(
        "sliding table position of letters",
        [] { (void)set_sliding_table_position(QStringLiteral("abc")); }, {},
        {"table position invalid"}, false);
    row("sliding table speed", [] { (void)set_sliding_table_speed(); },
        {"BB BB 05 BE 03 88 02 1E 97"});
    row("sliding table move to zero", [] { (void)sliding_table_move_to_zero(); },
        {"BB BB 05 BE 03 88 04 01 B2"});
    row("sliding table zero-state query", [] { (void)sliding_table_zero_state(); },
        {"BB BB 04 BE 02 88 05 B3"});
    row("sliding table in-position query", [] { (void)sliding_table_check_position(); },
        {"BB BB 04 BE 02 88 07 B1"});
    row("calibration phase 1", [] { (void)send_calibration_phase(CalibrationPhase::enter); },
        {"BB BB 03 7D 03 01 7F"});
    row("calibration phase 2", [] { (void)send_calibration_phase(CalibrationPhase::calibrate); },
        {"BB BB 03 7D 03 02 7E"});
    row("calibration phase 3", [] { (void)send_calibration_phase(CalibrationPhase::leave); },
        {"BB BB 03 7D 03 03 7D"});
}

void TestCommandCatalogue::frames_on_the_wire() {
    QFETCH(Step, step);
    QFETCH(QStringList, frames);
    QFETCH(QStringList, hints);
    QFETCH(bool, port_open);
    QFETCH(QString, logged);
    QCOMPARE(link->sent_by(step), frames);
    QCOMPARE(notices->names(), hints);
    QCOMPARE(messages->texts(), QStringList());
    QCOMPARE(link->port->is_open(), port_open);
    if (!logged.isEmpty())
        QVERIFY(log_text().contains(logged.toUtf8()));
    if (frames.size() == 1 && frames[0].startsWith("BB BB EE"))
        QCOMPARE(frames[0].split(' ').size(), 242);
}

void TestCommandCatalogue::link_down_data() {
    QTest::addColumn<Step>("step");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<bool>("port_open");

    auto row = [](const char* name, Step step, QStringList frames, bool open = true) {
        QTest::newRow(name) << step << frames << open;
    };
    // Sent anyway.
    row("devices query", [] { (void)get_enclosure(); }, {"BB BB 02 83 02 7B"});
    row("move to zero", [] { (void)move_zero(); }, {"BB BB 02 79 04 83"});
    row("path points", [] { (void)single_path_middle_point(two_points()); }, {points_2});
    row("sliding table enable off", [] { (void)sliding_table_enable(TableEnable::off); },
        {"BB BB 05 BE 03 88 03 00 B4"});
    row("sliding table speed", [] { (void)set_sliding_table_speed(); },
        {"BB BB 05 BE 03 88 02 1E 97"});
    row("sliding table move to zero", [] { (void)sliding_table_move_to_zero(); },
        {"BB BB 05 BE 03 88 04 01 B2"});
    row("sliding table zero-state query", [] { (void)sliding_table_zero_state(); },
        {"BB BB 04 BE 02 88 05 B3"});
    row("sliding table in-position query", [] { (void)sliding_table_check_position(); },
        {"BB BB 04 BE 02 88 07 B1"});
    // Nothing sent, the port stays open.
    row("path start", [] { (void)single_path_start(1, {12.5, -180.25, 82.0}); }, {});
    row("sliding table position", [] { (void)set_sliding_table_position(450.0); }, {});
    row("linear movement", [] { QVERIFY(!linear_movement(-7.39, -237.91, 91.22)); }, {});
    row("relative movement", [] { QVERIFY(!relative_movement(0, -25, 11)); }, {});
    // The port closed, nothing sent.
    row(
        "path end", [] { (void)single_path_end(); }, {}, false);
}

void TestCommandCatalogue::link_down() {
    QFETCH(Step, step);
    QFETCH(QStringList, frames);
    QFETCH(bool, port_open);
    arm_state().ping_flag = false;
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(link->sent_by([&] {
        step();
        // Nothing here waits for the arm when the link is down.
        QVERIFY(clock.elapsed() < 1000);
    }),
             frames);
    QCOMPARE(link->port->is_open(), port_open);
    QCOMPARE(messages->texts(), QStringList{});
}

QTEST_GUILESS_MAIN(TestCommandCatalogue)
#include "test_command_catalogue.moc"
