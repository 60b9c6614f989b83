// The simulated arm driven frame by frame: motion, paths, sliding table, replies.

#include "arm_model.h"
#include "sim_frames.h"
#include "test_bytes.h"

#include <QtTest>

using armsim::ArmModel;
using armsim::Bytes;
using armsim::SimConfig;
using armsim::Vec3;

namespace {

using namespace sim_frames;

// One cycle as armsim runs it: the status report goes out, then the arm moves for dt.
void cycle(ArmModel& model, double dt) {
    model.report_sent();
    model.tick(dt);
}

void run_for(ArmModel& model, double seconds, double step = 0.02) {
    for (double t = 0; t < seconds; t += step)
        cycle(model, step);
}

// Position and count as the status report carries them.
Vec3 reported_position(const ArmModel& model) {
    const Bytes r = model.status_report();
    return Vec3{armsim::read_number(r, 6), armsim::read_number(r, 10), armsim::read_number(r, 14)};
}

int reported_count(const ArmModel& model) {
    return armsim::read_counter(model.status_report(), 30);
}

bool near(Vec3 a, Vec3 b, double tolerance = 0.011) {
    return qAbs(a.x - b.x) <= tolerance && qAbs(a.y - b.y) <= tolerance &&
           qAbs(a.z - b.z) <= tolerance;
}

QString text(Vec3 p) {
    return QStringLiteral("%1, %2, %3").arg(p.x).arg(p.y).arg(p.z);
}

QStringList replies(ArmModel& model) {
    QStringList out;
    for (const Bytes& r : model.take_replies())
        out << hex_of(r);
    return out;
}

} // namespace

class TestArmModel : public QObject {
    Q_OBJECT
private slots:
    void status_report_layout();
    void moves_travel_to_their_target_data();
    void moves_travel_to_their_target();
    void paths_are_carried_out_and_counted();
    void stalls_for_good_at_the_chosen_path_start();
    void control_signals_data();
    void control_signals();
    void reach_box_data();
    void reach_box();
    void arm_time_is_split_by_what_it_does();
    void sliding_table_answers_once_there_data();
    void sliding_table_answers_once_there();
    void calibration_reply_follows_phase_two_data();
    void calibration_reply_follows_phase_two();
    void answers_queries_data();
    void answers_queries();
};

void TestArmModel::status_report_layout() {
    SimConfig config;
    ArmModel model(config);
    const Bytes report = model.status_report();
    QCOMPARE(report.size(), std::size_t(37));
    QCOMPARE(hex_of(Bytes(report.begin(), report.begin() + 5)), QStringLiteral("BB BB 21 0A 50"));
    QVERIFY(armsim::checksum_ok(report));
    QVERIFY2(near(reported_position(model), armsim::zero_position),
             qPrintable(text(reported_position(model))));
    QCOMPARE(reported_count(model), 0);
    QCOMPARE(int(report[35]), 0);

    config.out_of_bounds = true;
    QCOMPARE(int(ArmModel(config).status_report()[35]), 0x25);
}

void TestArmModel::moves_travel_to_their_target_data() {
    QTest::addColumn<int>("type"); // 3 absolute, 4 relative, 0 move to zero
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("z");
    QTest::addColumn<double>("end_x");
    QTest::addColumn<double>("end_y");
    QTest::addColumn<double>("end_z");
    // Every row starts at 50, -200, 100.
    QTest::newRow("absolute to the ink stone")
        << 3 << -7.39 << -237.91 << 91.22 << -7.39 << -237.91 << 91.22;
    QTest::newRow("relative lands at start plus offset")
        << 4 << 0.0 << -25.0 << 11.0 << 50.0 << -225.0 << 111.0;
    QTest::newRow("move to zero") << 0 << 0.0 << 0.0 << 0.0 << 0.0 << -247.0 << 144.0;
}

void TestArmModel::moves_travel_to_their_target() {
    QFETCH(int, type);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, z);
    QFETCH(double, end_x);
    QFETCH(double, end_y);
    QFETCH(double, end_z);
    SimConfig config;
    config.speed = 200;
    ArmModel model(config);
    const Vec3 start{50, -200, 100};
    model.handle_frame(point_move(3, start));
    run_for(model, 2.0);
    QVERIFY(near(reported_position(model), start));

    model.handle_frame(type == 0 ? command(121, 4) : point_move(type, Vec3{x, y, z}));
    cycle(model, 0.05); // 10 units at 200 per second: on the way, not there
    const Vec3 on_way = reported_position(model);
    const double moved =
        std::hypot(std::hypot(on_way.x - start.x, on_way.y - start.y), on_way.z - start.z);
    QVERIFY2(moved > 9 && moved < 11, qPrintable(text(on_way)));

    run_for(model, 2.0);
    const Vec3 end{end_x, end_y, end_z};
    QVERIFY2(near(reported_position(model), end), qPrintable(text(reported_position(model))));
    QVERIFY(model.motion().idle());
}

void TestArmModel::paths_are_carried_out_and_counted() {
    ArmModel model(SimConfig{}); // 200 units a second
    const Vec3 last{20, -200, 80};
    model.handle_frame(path_start(1, Vec3{0, -200, 86}));
    model.handle_frame(path_points({Vec3{0, -200, 80}, Vec3{10, -200, 80}}));
    model.handle_frame(path_end());
    model.handle_frame(path_start(2, Vec3{10, -210, 86}));
    model.handle_frame(path_points({Vec3{10, -210, 80}, last}));
    // Point by point at the speed: from zero across to above the start and down onto it
    // (47 + 58 units, 0.525 s), 0.03 s down to the first point, 0.05 s across to the last.
    cycle(model, 0.58);
    QVERIFY2(near(reported_position(model), Vec3{5, -200, 80}, 0.1),
             qPrintable(text(reported_position(model))));
    QCOMPARE(reported_count(model), 0);
    cycle(model, 0.03);
    QCOMPARE(reported_count(model), 1);
    run_for(model, 2.0);
    QCOMPARE(reported_count(model), 1); // the second path waits for its end
    model.handle_frame(path_end());
    cycle(model, 0.02);
    QCOMPARE(reported_count(model), 2);
    QVERIFY(near(reported_position(model), last));

    // The character's count holds through finish, until the next character's path 1.
    model.handle_frame(control_signal(5));
    run_for(model, 0.1);
    QCOMPARE(reported_count(model), 2);
    model.handle_frame(path_start(1, Vec3{0, -200, 86}));
    QCOMPARE(reported_count(model), 0);
    model.handle_frame(path_points({Vec3{0, -200, 80}}));
    // A start without the end of the path before closes that path.
    model.handle_frame(path_start(2, Vec3{0, -210, 80}));
    model.handle_frame(path_end());
    run_for(model, 1.0);
    QCOMPARE(reported_count(model), 2);
}

// A test's stall point: from the chosen path start on the arm stands where it
// is, whatever comes, while the table and the replies go on.
void TestArmModel::stalls_for_good_at_the_chosen_path_start() {
    SimConfig config; // 200 units a second
    config.stall_path = 2;
    config.table_time = 0.5;
    ArmModel model(config);
    for (const Bytes& frame : path(1, {Vec3{0, -200, 80}, Vec3{10, -200, 80}}))
        model.handle_frame(frame);
    run_for(model, 2.0);
    QCOMPARE(reported_count(model), 1);
    QVERIFY(!model.stalled());

    const Vec3 stood = reported_position(model);
    model.handle_frame(path_start(2, Vec3{10, -210, 86}));
    QVERIFY(model.stalled());
    QCOMPARE(QString::fromStdString(model.take_notes().back()),
             QStringLiteral("stalled at path start 2"));
    model.handle_frame(path_points({Vec3{10, -210, 80}}));
    model.handle_frame(path_end());
    model.handle_frame(table_position(150));
    run_for(model, 1.0);
    for (int signal : {3, 4})
        model.handle_frame(control_signal(signal));
    model.handle_frame(point_move(3, armsim::zero_position));
    run_for(model, 1.0);
    QVERIFY2(near(reported_position(model), stood), qPrintable(text(reported_position(model))));
    QCOMPARE(reported_count(model), 1);
    QVERIFY(model.stalled());
    model.handle_frame(command(190, 2, {136, 7}));
    QCOMPARE(replies(model), QStringList{hex_of(command(190, 2, {0, 136, 7, 1}))});
}

void TestArmModel::control_signals_data() {
    QTest::addColumn<QList<int>>("sent");    // control signals sent on the way down
    QTest::addColumn<bool>("moves_on");      // the arm goes on moving after them
    QTest::addColumn<bool>("reaches_zero");  // the queued return to zero is carried out
    QTest::addColumn<bool>("runs_new_move"); // a move sent afterwards is carried out
    QTest::newRow("2 holds") << QList<int>{2} << false << false << false;
    QTest::newRow("2, 3 goes on") << QList<int>{2, 3} << true << true << true;
    QTest::newRow("2, 1 still holds") << QList<int>{2, 1} << false << false << false;
    QTest::newRow("2, 5 still holds") << QList<int>{2, 5} << false << false << false;
    QTest::newRow("4 drops the move and the queue") << QList<int>{4} << false << false << true;
    QTest::newRow("2, 4 drops the pause as well") << QList<int>{2, 4} << false << false << true;
    QTest::newRow("1 changes nothing") << QList<int>{1} << true << true << true;
    QTest::newRow("5 changes nothing") << QList<int>{5} << true << true << true;
}

void TestArmModel::control_signals() {
    QFETCH(QList<int>, sent);
    QFETCH(bool, moves_on);
    QFETCH(bool, reaches_zero);
    QFETCH(bool, runs_new_move);
    ArmModel model(SimConfig{}); // 200 units a second
    model.handle_frame(point_move(3, Vec3{0, -247, 44}));
    model.handle_frame(command(121, 4));
    cycle(model, 0.1);
    for (int signal : sent)
        model.handle_frame(control_signal(signal));
    const Vec3 held = reported_position(model);
    cycle(model, 0.1);
    QCOMPARE(!near(reported_position(model), held), moves_on);
    run_for(model, 2.0);
    QCOMPARE(near(reported_position(model), armsim::zero_position), reaches_zero);

    const Vec3 before = reported_position(model);
    const Vec3 target{before.x + 10, before.y, before.z};
    model.handle_frame(point_move(3, target));
    run_for(model, 1.0);
    QCOMPARE(near(reported_position(model), target), runs_new_move);
}

void TestArmModel::reach_box_data() {
    QTest::addColumn<QList<armsim::Bytes>>("frames");
    QTest::addColumn<bool>("out_of_bounds");
    const Vec3 above{0, -365, 95};
    QTest::newRow("writing area, ink stone and the moves between")
        << QList<armsim::Bytes>{point_move(3, Vec3{-7.39, -237.91, 91.22}),
                                point_move(4, Vec3{0, -25, 11}),
                                point_move(4, Vec3{0, -25, 20}),
                                path_start(1, Vec3{60, -305, 82}),
                                path_points(
                                    {Vec3{-60, -305, 80}, Vec3{-60, -425, 80}, Vec3{60, -425, 80}}),
                                path_end(),
                                point_move(4, Vec3{0, 0, 20}),
                                command(121, 4)}
        << false;
    QTest::newRow("absolute move beyond reach")
        << QList<armsim::Bytes>{point_move(3, Vec3{0, -600, 95})} << true;
    QTest::newRow("relative move that ends beyond reach")
        << QList<armsim::Bytes>{point_move(3, above), point_move(4, Vec3{0, 0, 300})} << true;
    QTest::newRow("path start beyond reach")
        << QList<armsim::Bytes>{path_start(1, Vec3{400, -365, 82})} << true;
    QTest::newRow("one path point beyond reach")
        << QList<armsim::Bytes>{path_start(1, above),
                                path_points({Vec3{0, -365, 80}, Vec3{0, -365, -1}}), path_end()}
        << true;
}

// A point beyond reach halts the arm where it is and raises the flag until signal 4.
void TestArmModel::reach_box() {
    QFETCH(QList<armsim::Bytes>, frames);
    QFETCH(bool, out_of_bounds);
    SimConfig config;
    config.speed = 400;
    ArmModel model(config);
    for (const armsim::Bytes& frame : frames)
        model.handle_frame(frame);
    run_for(model, 5.0);
    QCOMPARE(int(model.status_report()[35]), out_of_bounds ? 0x25 : 0);
    QCOMPARE(model.motion().idle(), !out_of_bounds);
    if (!out_of_bounds) {
        QVERIFY(near(reported_position(model), armsim::zero_position));
        return;
    }
    const Vec3 halted = reported_position(model);
    QVERIFY(armsim::ReachBox{}.contains(halted.x, halted.y, halted.z));
    model.handle_frame(control_signal(4));
    QCOMPARE(int(model.status_report()[35]), 0);
    model.handle_frame(command(121, 4));
    run_for(model, 3.0);
    QVERIFY(near(reported_position(model), armsim::zero_position));
}

void TestArmModel::arm_time_is_split_by_what_it_does() {
    SimConfig config;
    config.speed = 100;
    config.table_time = 0.5;
    ArmModel model(config);
    model.handle_frame(point_move(3, Vec3{0, -247, 94})); // 50 above the paper: 0.5 s
    model.handle_frame(path_start(1, Vec3{0, -247, 86.3}));
    // 1 down to the paper, 2 below it, 20 along it 2 deep, 2 up: 0.24 s drawing
    model.handle_frame(
        path_points({Vec3{0, -247, 83.3}, Vec3{20, -247, 83.3}, Vec3{20, -247, 85.3}}));
    model.handle_frame(path_end());
    model.handle_frame(table_position(150));
    run_for(model, 0.3); // the table runs meanwhile
    model.handle_frame(control_signal(2));
    run_for(model, 1.0); // paused, the arm spends no time; the table runs on
    model.handle_frame(control_signal(3));
    run_for(model, 2.0);
    const armsim::ArmTimes& t = model.times();
    QVERIFY2(qAbs(t.moving - (0.5 + 0.077 + 0.01)) < 0.005, qPrintable(QString::number(t.moving)));
    QVERIFY2(qAbs(t.drawing - 0.24) < 0.005, qPrintable(QString::number(t.drawing)));
    QVERIFY2(qAbs(t.table - 0.5) < 0.005, qPrintable(QString::number(t.table)));
    QCOMPARE(QString::fromStdString(armsim::report_text(t)).split('\n').first(),
             QStringLiteral("moving %1").arg(t.moving, 0, 'f', 3));
}

void TestArmModel::sliding_table_answers_once_there_data() {
    QTest::addColumn<QByteArray>("move"); // parameters of the write
    QTest::addColumn<int>("item");        // query that turns 0 -> 1
    QTest::addColumn<int>("other_value"); // answer of the other query at the end
    QTest::newRow("position 450") << QByteArray("88 06 00 01 C2 00") << 7 << 0;
    QTest::newRow("move to zero") << QByteArray("88 04 01") << 5 << 1;
    QTest::newRow("enable on") << QByteArray("88 03 01") << 5 << 1;
}

void TestArmModel::sliding_table_answers_once_there() {
    QFETCH(QByteArray, move);
    QFETCH(int, item);
    QFETCH(int, other_value);
    SimConfig config;
    config.table_time = 0.5;
    ArmModel model(config);
    const auto answer = [&](int query) {
        model.handle_frame(command(190, 2, {136, std::uint8_t(query)}));
        const std::vector<Bytes> r = model.take_replies();
        if (r.size() != 1 || r[0].size() != 10 || r[0][3] != 190 || r[0][4] != 2 ||
            r[0][6] != 136 || r[0][7] != query)
            return -1;
        return int(r[0][8]);
    };
    model.handle_frame(command(190, 3, from_hex(move.constData())));
    QCOMPARE(answer(item), 0);
    run_for(model, 0.3);
    QCOMPARE(answer(item), 0);
    run_for(model, 0.3);
    QCOMPARE(answer(item), 1);
    QCOMPARE(answer(item == 5 ? 7 : 5), other_value);
}

void TestArmModel::calibration_reply_follows_phase_two_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("reply");
    QTest::newRow("success") << int(armsim::CalibrationMode::success) << 0
                             << QStringList{"BB BB 03 7D 03 00 80"};
    QTest::newRow("fail:7") << int(armsim::CalibrationMode::fail) << 7
                            << QStringList{"BB BB 03 7D 03 07 79"};
    QTest::newRow("none") << int(armsim::CalibrationMode::none) << 0 << QStringList{};
}

void TestArmModel::calibration_reply_follows_phase_two() {
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(QStringList, reply);
    SimConfig config;
    config.calibration = armsim::CalibrationMode(mode);
    config.calibration_code = std::uint8_t(code);
    config.calibration_delay = 0.5;
    ArmModel model(config);
    model.handle_frame(command(125, 3, {1}));
    run_for(model, 1.0);
    QCOMPARE(replies(model), QStringList{}); // phase 1 gets no answer
    model.handle_frame(command(125, 3, {2}));
    run_for(model, 0.3);
    QCOMPARE(replies(model), QStringList{});
    run_for(model, 0.3);
    QCOMPARE(replies(model), reply);
    model.handle_frame(command(125, 3, {3}));
    run_for(model, 1.0);
    QCOMPARE(replies(model), QStringList{});
    QCOMPARE(model.calibration_phase(), 3);
}

void TestArmModel::answers_queries_data() {
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QStringList>("reply");
    QTest::newRow("version") << "BB BB 02 02 02 FC" << QStringList{"BB BB 05 02 02 00 01 2C CF"};
    QTest::newRow("devices") << "BB BB 02 83 02 7B"
                             << QStringList{"BB BB 07 83 02 00 00 88 05 09 E5"};
    QTest::newRow("firmware chunk before any header refused")
        << hex_of(command(2, 3, {1, 0, 1, 0x55})) << QStringList{"BB BB 03 02 03 01 FA"};
    QTest::newRow("firmware chunk 2 dropped")
        << hex_of(command(2, 3, {1, 0, 2, 0x55})) << QStringList{};
    QTest::newRow("firmware end") << "BB BB 05 02 03 00 00 00 FB" << QStringList{};
    QTest::newRow("pen-lift height") << "BB BB 03 43 03 14 A6" << QStringList{};
    QTest::newRow("unknown function") << hex_of(command(99, 2)) << QStringList{};
}

void TestArmModel::answers_queries() {
    QFETCH(QString, frame);
    QFETCH(QStringList, reply);
    SimConfig config;
    config.device_ids = {136, 5, 9};
    config.drop_ack_chunk = 2;
    ArmModel model(config);
    model.handle_frame(from_hex(frame.toLatin1().constData()));
    QCOMPARE(replies(model), reply);
    if (QByteArray(QTest::currentDataTag()) == "pen-lift height")
        QCOMPARE(model.pen_lift_height(), 20);
}

QTEST_APPLESS_MAIN(TestArmModel)
#include "test_arm_model.moc"
