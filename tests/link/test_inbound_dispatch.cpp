// What each inbound packet does to the machine state.
#include "base/guarded.h"
#include "frames.h"
#include "link/arm_state.h"
#include "link/inbound_dispatch.h"

#include <QtTest>

using namespace test_frames;

namespace {

// Dispatches one frame; returns the failure text when the frame was refused.
QString dispatch(const QByteArray& frame, ArmState& state, int* notices = nullptr) {
    return dispatch_frame(frame, state,
                          [&] {
                              if (notices)
                                  ++*notices;
                          })
        .accepted.error();
}

} // namespace

class TestInboundDispatch : public QObject {
    Q_OBJECT
private slots:
    void init() { state.reset(); }
    void status_report_updates_live_values();
    void replies_land_in_state_data();
    void replies_land_in_state();
    void out_of_bounds_reported_once();
    void zero_arrival_bounds_data();
    void zero_arrival_bounds();
    void replies_mark_their_wait_data();
    void replies_mark_their_wait();
    void too_short_frames_are_refused_data();
    void too_short_frames_are_refused();
    void absolute_movement_arrival_data();
    void absolute_movement_arrival();
    void relative_movement_measured_from_capture();
    void late_arrival_not_taken_for_the_next_movement();

private:
    ArmState state;
};

void TestInboundDispatch::status_report_updates_live_values() {
    QVERIFY(dispatch(status_report(-12.5, -230.04, 85.3, 258), state).isEmpty());
    QCOMPARE(state.reported_z(), QStringLiteral("85.30"));
    QCOMPARE(state.reported_position(), (QStringList{"-12.50", "-230.04", "85.30"}));
    QCOMPARE(state.reuse_num.load(), 258);
    // The taught ink stone is not the live position.
    QCOMPARE(state.lnkstone_position2(), (QStringList{"-7.39", "-237.91", "91.22"}));
}

void TestInboundDispatch::replies_land_in_state_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("calibration_ctr");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    const auto row = [](const char* name, QByteArray f, int ctr, const char* field, const char* v) {
        QTest::newRow(name) << f << ctr << QString::fromLatin1(field) << QString::fromLatin1(v);
    };
    row("version reply", version_reply(300), 0, "vcode", "300");
    row("devices reply status 0", devices_reply(0, 136, 0, 0), 0, "id_list", "136,0,0");
    row("devices reply status 1 ignored", devices_reply(1, 136, 0, 0), 0, "id_list", "");
    row("calibration reply in phase 2", calibration_reply(3), 2, "calibration_state", "3");
    row("calibration reply in phase 1 ignored", calibration_reply(3), 1, "calibration_state", "0");
    row("firmware ack status 0", firmware_ack(0), 0, "firmware_update_flag", "1");
    row("firmware ack status 1 ignored", firmware_ack(1), 0, "firmware_update_flag", "0");
}

void TestInboundDispatch::replies_land_in_state() {
    QFETCH(QByteArray, frame);
    QFETCH(int, calibration_ctr);
    QFETCH(QString, field);
    QFETCH(QString, value);
    state.calibration_ctr = calibration_ctr;
    QVERIFY(dispatch(frame, state).isEmpty());
    QString actual;
    if (field == "vcode") {
        actual = QString::number(state.vcode);
    } else if (field == "id_list") {
        QStringList ids;
        for (int id : state.id_list())
            ids << QString::number(id);
        actual = ids.join(',');
    } else if (field == "calibration_state") {
        actual = QString::number(state.calibration_state);
    } else {
        actual = QString::number(state.firmware_update_flag);
    }
    QCOMPARE(actual, value);
}

void TestInboundDispatch::out_of_bounds_reported_once() {
    int notices = 0;
    dispatch(status_report(0, -247, 144, 0, 0x30), state, &notices);
    QCOMPARE(notices, 0);
    QVERIFY(!state.yuejie_flag);
    for (int i = 0; i < 3; ++i)
        dispatch(status_report(0, -247, 144, 0, 0x25), state, &notices);
    QCOMPARE(notices, 1);
    QVERIFY(state.yuejie_flag);
    state.yuejie_flag = false; // a new connection or start
    dispatch(status_report(0, -247, 144, 0, 0x2F), state, &notices);
    QCOMPARE(notices, 2);
}

void TestInboundDispatch::zero_arrival_bounds_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("arrived");
    QTest::newRow("at zero") << 0.0 << -247.0 << 144.0 << true;
    QTest::newRow("upper bounds included") << 2.0 << -245.0 << 146.0 << true;
    QTest::newRow("lower bounds included") << -2.0 << -249.0 << 142.0 << true;
    QTest::newRow("x just outside") << 2.01 << -245.0 << 146.0 << false;
    QTest::newRow("z just outside") << 0.0 << -247.0 << 141.99 << false;
}

void TestInboundDispatch::zero_arrival_bounds() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(bool, arrived);
    dispatch(status_report(0, -247, 144), state); // before the wait: does not count
    const int wait = state.begin_wait(WaitKind::zero_position, nullptr);
    QVERIFY(!state.wait_arrived(wait));
    dispatch(status_report(x, y, z), state);
    QCOMPARE(state.wait_arrived(wait), arrived);
}

void TestInboundDispatch::replies_mark_their_wait_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("calibration_ctr");
    QTest::addColumn<bool>("arrived");
    QTest::addColumn<int>("result");
    const int zero = int(WaitKind::sliding_table_zero);
    const int in_position = int(WaitKind::sliding_table_in_position);
    const int calibration = int(WaitKind::calibration);
    QTest::newRow("table at zero") << peripheral_reply(136, 5, 1) << zero << 0 << true << 0;
    QTest::newRow("table in position")
        << peripheral_reply(136, 7, 1) << in_position << 0 << true << 0;
    QTest::newRow("at zero is no position")
        << peripheral_reply(136, 5, 1) << in_position << 0 << false << 0;
    QTest::newRow("value 0 keeps waiting")
        << peripheral_reply(136, 5, 0) << zero << 0 << false << 0;
    QTest::newRow("value 2 ignored") << peripheral_reply(136, 5, 2) << zero << 0 << false << 0;
    QTest::newRow("other peripheral ignored")
        << peripheral_reply(135, 5, 1) << zero << 0 << false << 0;
    QTest::newRow("calibration reply in phase 2")
        << calibration_reply(3) << calibration << 2 << true << 3;
    QTest::newRow("calibration reply in phase 1 ignored")
        << calibration_reply(3) << calibration << 1 << false << 0;
}

void TestInboundDispatch::replies_mark_their_wait() {
    QFETCH(QByteArray, frame);
    QFETCH(int, kind);
    QFETCH(int, calibration_ctr);
    QFETCH(bool, arrived);
    QFETCH(int, result);
    state.calibration_ctr = calibration_ctr;
    dispatch(frame, state); // no wait registered yet: nothing to mark
    const int wait = state.begin_wait(WaitKind(kind), nullptr);
    QVERIFY(!state.wait_arrived(wait));
    QVERIFY(dispatch(frame, state).isEmpty());
    QCOMPARE(state.wait_arrived(wait), arrived);
    QCOMPARE(state.wait_result(wait), result);
}

void TestInboundDispatch::too_short_frames_are_refused_data() {
    QTest::addColumn<QByteArray>("frame");
    std::vector<int> short_status(16, 0);
    short_status[0] = 10;
    short_status[1] = 80;
    QTest::newRow("status report of 20 bytes") << frame(short_status);
    QTest::newRow("version reply") << frame({2, 2, 0, 1});
    QTest::newRow("devices reply") << frame({131, 2, 0, 0, 136, 0});
    QTest::newRow("peripheral reply") << frame({190, 2, 0, 136, 5});
    QTest::newRow("calibration reply") << frame({125, 3});
    QTest::newRow("firmware ack") << frame({2, 3});
}

void TestInboundDispatch::too_short_frames_are_refused() {
    QFETCH(QByteArray, frame);
    state.calibration_ctr = 2;
    const QString failure = dispatch(frame, state);
    QVERIFY2(failure.contains("too short"), qPrintable(failure));
    QCOMPARE(state.reported_z(), QStringLiteral("85.30"));
    QVERIFY(state.id_list().empty());
    QCOMPARE(state.vcode.load(), ArmState::no_vcode);
    QCOMPARE(state.calibration_state.load(), 0);
    QVERIFY(!state.firmware_update_flag);
}

void TestInboundDispatch::absolute_movement_arrival_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<bool>("arrived");
    QTest::newRow("at the edge of the tolerance") << -5.39 << -239.91 << 93.22 << true;
    QTest::newRow("just past it on x") << -5.38 << -237.91 << 91.22 << false;
}

void TestInboundDispatch::absolute_movement_arrival() {
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(bool, arrived);
    const int wait =
        state.begin_wait(WaitKind::point_movement, nullptr, PointTarget{3, -7.39, -237.91, 91.22});
    dispatch(status_report(0, -247, 144), state); // the capture report, far away
    QVERIFY(!state.wait_arrived(wait));
    dispatch(status_report(x, y, z), state);
    QCOMPARE(state.wait_arrived(wait), arrived);
}

void TestInboundDispatch::relative_movement_measured_from_capture() {
    const int wait =
        state.begin_wait(WaitKind::point_movement, nullptr, PointTarget{4, 0, -25, 11});
    dispatch(status_report(10, -200, 80), state);
    dispatch(status_report(12.01, -225, 91), state);
    QVERIFY(!state.wait_arrived(wait));
    dispatch(status_report(12, -227, 89), state);
    QVERIFY(state.wait_arrived(wait));
    state.end_wait(wait);

    // A move by nothing arrives on the very report that captured its start.
    const int still = state.begin_wait(WaitKind::point_movement, nullptr, PointTarget{4, 0, 0, 0});
    dispatch(status_report(3, -150, 60), state);
    QVERIFY(state.wait_arrived(still));
}

void TestInboundDispatch::late_arrival_not_taken_for_the_next_movement() {
    const int first =
        state.begin_wait(WaitKind::point_movement, nullptr, PointTarget{3, 50, -200, 100});
    dispatch(status_report(0, -247, 144), state);
    state.end_wait(first); // the wait gave up
    const int next = state.begin_wait(WaitKind::point_movement, nullptr, PointTarget{4, 0, 0, -20});
    dispatch(status_report(50, -200, 100), state); // the old target reached late
    QVERIFY(!state.wait_arrived(first));
    QVERIFY(!state.wait_arrived(next)); // its start is the late report: 20 to go
    dispatch(status_report(50, -200, 80), state);
    QVERIFY(state.wait_arrived(next));
    QCOMPARE(state.wait_count(), 1);
}

QTEST_APPLESS_MAIN(TestInboundDispatch)
#include "test_inbound_dispatch.moc"
