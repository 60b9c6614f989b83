// The simulator's command line: defaults, every option, and refusals.

#include "sim_options.h"

#include <QtTest>

using armsim::parse_options;

class TestSimOptions : public QObject {
    Q_OBJECT
private slots:
    void defaults();
    void reads_every_option();
    void refuses_bad_arguments_data();
    void refuses_bad_arguments();
};

void TestSimOptions::defaults() {
    const armsim::ParseResult r = parse_options({});
    QVERIFY(r.ok());
    const armsim::SimOptions& o = r.options;
    QCOMPARE(o.rate, 50.0);
    QCOMPARE(o.arm.version_code, std::uint16_t(300));
    QVERIFY((o.arm.device_ids == std::array<std::uint8_t, 3>{136, 0, 0}));
    QCOMPARE(o.arm.devices_status, std::uint8_t(0));
    QCOMPARE(o.arm.speed, 200.0);
    QCOMPARE(o.arm.table_time, 0.5);
    QVERIFY(o.arm.calibration == armsim::CalibrationMode::success);
    QCOMPARE(o.arm.calibration_delay, 0.5);
    QVERIFY(o.silent_after < 0 && o.hangup_after < 0);
    QVERIFY(!o.garbage && !o.arm.out_of_bounds && !o.help);
    QCOMPARE(o.arm.stall_path, 0u);
    QVERIFY(o.link_path.empty() && o.frame_log_path.empty());
    QVERIFY(o.sheet_path.empty() && o.report_path.empty());
    QCOMPARE(o.arm.paper_z, 85.3);
    QCOMPARE(o.arm.pen_lift, 20.0);
    QCOMPARE(o.sheet_scale, 2.0);
    QCOMPARE(o.arm.ink.capacity, 3930.0);
    QCOMPARE(o.arm.ink.dry_below, 0.1);
    QVERIFY(o.photo_path.empty());
    QCOMPARE(o.photo_seed, 1u);
    QCOMPARE(o.arm.brush.tip_width, 0.4);
    QCOMPARE(o.arm.brush.per_depth, 1.19);
    QCOMPARE(o.arm.brush.flat_width, 12.0);
    QCOMPARE(o.arm.brush.lag, 1.0);
    QCOMPARE(o.arm.brush.drag_per_depth, 1.0);
    // The writing area's corners, the ink stone and the zero position are in reach.
    for (auto [x, y, z] : {std::array<double, 3>{-60, -425, 80},
                           {60, -305, 80},
                           {-7.39, -237.91, 91.22},
                           {0, -247, 144},
                           {-7.39, -287.91, 122.22}})
        QVERIFY(o.arm.reach.contains(x, y, z));
}

void TestSimOptions::reads_every_option() {
    const armsim::ParseResult r = parse_options({"--link",
                                                 "/tmp/arm",
                                                 "--rate",
                                                 "20",
                                                 "--version-code",
                                                 "1001",
                                                 "--device-ids",
                                                 "136,7,0",
                                                 "--devices-status",
                                                 "1",
                                                 "--speed",
                                                 "50.5",
                                                 "--table-time",
                                                 "0",
                                                 "--calibration",
                                                 "fail:9",
                                                 "--calibration-delay",
                                                 "6",
                                                 "--silent-after",
                                                 "1.5",
                                                 "--hangup-after",
                                                 "3",
                                                 "--garbage",
                                                 "--out-of-bounds",
                                                 "--stall-at-path",
                                                 "3",
                                                 "--frame-log",
                                                 "frames.log",
                                                 "--drop-ack",
                                                 "4",
                                                 "--reach",
                                                 "-10,10,-400,-300.5,50,150",
                                                 "--paper-z",
                                                 "80",
                                                 "--pen-lift",
                                                 "0",
                                                 "--sheet",
                                                 "sheet.png",
                                                 "--sheet-scale",
                                                 "3.5",
                                                 "--report",
                                                 "times.txt",
                                                 "--ink-capacity",
                                                 "900",
                                                 "--ink-use",
                                                 "0.5",
                                                 "--ink-density",
                                                 "0 0.1, 0.5 0.9,1 1",
                                                 "--dry-below",
                                                 "0.2",
                                                 "--ink-stone",
                                                 "1,-240,90.5",
                                                 "--photo",
                                                 "photo.jpg",
                                                 "--photo-seed",
                                                 "4000000000",
                                                 "--brush-tip",
                                                 "0.8",
                                                 "--brush-per-depth",
                                                 "1.5",
                                                 "--brush-flat-width",
                                                 "14",
                                                 "--brush-lag",
                                                 "2",
                                                 "--brush-trail",
                                                 "0.5",
                                                 "--help"});
    QVERIFY2(r.ok(), r.error.c_str());
    const armsim::SimOptions& o = r.options;
    QCOMPARE(o.link_path, std::string("/tmp/arm"));
    QCOMPARE(o.rate, 20.0);
    QCOMPARE(o.arm.version_code, std::uint16_t(1001));
    QVERIFY((o.arm.device_ids == std::array<std::uint8_t, 3>{136, 7, 0}));
    QCOMPARE(o.arm.devices_status, std::uint8_t(1));
    QCOMPARE(o.arm.speed, 50.5);
    QCOMPARE(o.arm.table_time, 0.0);
    QVERIFY(o.arm.calibration == armsim::CalibrationMode::fail);
    QCOMPARE(o.arm.calibration_code, std::uint8_t(9));
    QCOMPARE(o.arm.calibration_delay, 6.0);
    QCOMPARE(o.silent_after, 1.5);
    QCOMPARE(o.hangup_after, 3.0);
    QVERIFY(o.garbage && o.arm.out_of_bounds && o.help);
    QCOMPARE(o.arm.stall_path, 3u);
    QCOMPARE(o.frame_log_path, std::string("frames.log"));
    QCOMPARE(o.arm.drop_ack_chunk, 4u);
    const armsim::ReachBox& b = o.arm.reach;
    QCOMPARE(QList<double>({b.min_x, b.max_x, b.min_y, b.max_y, b.min_z, b.max_z}),
             QList<double>({-10, 10, -400, -300.5, 50, 150}));
    QCOMPARE(o.arm.paper_z, 80.0);
    QCOMPARE(o.arm.pen_lift, 0.0);
    QCOMPARE(o.sheet_path, std::string("sheet.png"));
    QCOMPARE(o.sheet_scale, 3.5);
    QCOMPARE(o.report_path, std::string("times.txt"));
    QCOMPARE(o.arm.ink.capacity, 900.0);
    QCOMPARE(o.arm.ink.use, 0.5);
    QCOMPARE(o.arm.ink.density.size(), size_t(3));
    QCOMPARE(o.arm.ink.density_at(0.25), 0.5);
    QCOMPARE(o.arm.ink.dry_below, 0.2);
    QVERIFY((o.arm.ink_stone == std::array<double, 3>{1, -240, 90.5}));
    QCOMPARE(o.photo_path, std::string("photo.jpg"));
    QCOMPARE(o.photo_seed, 4000000000u);
    QCOMPARE(o.arm.brush.tip_width, 0.8);
    QCOMPARE(o.arm.brush.per_depth, 1.5);
    QCOMPARE(o.arm.brush.flat_width, 14.0);
    QCOMPARE(o.arm.brush.lag, 2.0);
    QCOMPARE(o.arm.brush.drag_per_depth, 0.5);
    // The flat depth gives the flat width from the tip and the slope, in any order.
    const armsim::ParseResult flat =
        parse_options({"--brush-flat-depth", "5", "--brush-tip", "1", "--brush-per-depth", "2"});
    QVERIFY2(flat.ok(), flat.error.c_str());
    QCOMPARE(flat.options.arm.brush.flat_width, 11.0);
    QVERIFY(parse_options({"--calibration", "none"}).options.arm.calibration ==
            armsim::CalibrationMode::none);
}

void TestSimOptions::refuses_bad_arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << QStringList{"--fast"} << "unknown argument --fast";
    QTest::newRow("no tip") << QStringList{"--brush-tip", "0"}
                            << "bad brush: the tip width must lie above 0 and at most 5";
    QTest::newRow("flat below the tip")
        << QStringList{"--brush-tip", "3", "--brush-flat-width", "2"}
        << "bad brush: the flat width must exceed the tip width and be at most 50";
    QTest::newRow("brush that does not widen")
        << QStringList{"--brush-per-depth", "-1"}
        << "bad brush: the width per depth must lie above 0 and at most 10";
    QTest::newRow("photo seed beyond 32 bits")
        << QStringList{"--photo-seed", "4294967296"} << "bad value for --photo-seed: 4294967296";
    QTest::newRow("missing value") << QStringList{"--rate"} << "--rate needs a value";
    QTest::newRow("zero rate") << QStringList{"--rate", "0"} << "bad value for --rate: 0";
    QTest::newRow("version too big")
        << QStringList{"--version-code", "65536"} << "bad value for --version-code: 65536";
    QTest::newRow("two ids") << QStringList{"--device-ids", "136,0"}
                             << "bad value for --device-ids: 136,0";
    QTest::newRow("id too big") << QStringList{"--device-ids", "136,0,256"}
                                << "bad value for --device-ids: 136,0,256";
    QTest::newRow("negative speed") << QStringList{"--speed", "-1"} << "bad value for --speed: -1";
    QTest::newRow("fail without code")
        << QStringList{"--calibration", "fail:"} << "bad value for --calibration: fail:";
    QTest::newRow("fail with 0 is success")
        << QStringList{"--calibration", "fail:0"} << "bad value for --calibration: fail:0";
    QTest::newRow("not a number") << QStringList{"--silent-after", "soon"}
                                  << "bad value for --silent-after: soon";
    QTest::newRow("reach of five numbers")
        << QStringList{"--reach", "-1,1,-1,1,0"} << "bad value for --reach: -1,1,-1,1,0";
    QTest::newRow("reach of seven numbers")
        << QStringList{"--reach", "-1,1,-1,1,0,1,2"} << "bad value for --reach: -1,1,-1,1,0,1,2";
    QTest::newRow("reach ending in a comma")
        << QStringList{"--reach", "-1,1,-1,1,0,1,"} << "bad value for --reach: -1,1,-1,1,0,1,";
    QTest::newRow("reach turned round")
        << QStringList{"--reach", "1,-1,-1,1,0,1"} << "bad value for --reach: 1,-1,-1,1,0,1";
    QTest::newRow("paper at infinity")
        << QStringList{"--paper-z", "inf"} << "bad value for --paper-z: inf";
    QTest::newRow("pen lift above 30")
        << QStringList{"--pen-lift", "31"} << "bad value for --pen-lift: 31";
    QTest::newRow("sheet scale 0")
        << QStringList{"--sheet-scale", "0"} << "bad value for --sheet-scale: 0";
    QTest::newRow("empty sheet path") << QStringList{"--sheet", ""} << "bad value for --sheet: ";
    QTest::newRow("negative acknowledgement delay")
        << QStringList{"--ack-delay", "-0.1"} << "bad value for --ack-delay: -0.1";
    QTest::newRow("firmware chunk 0")
        << QStringList{"--nak-chunk", "0"} << "bad value for --nak-chunk: 0";
    QTest::newRow("firmware chunk beyond the counter")
        << QStringList{"--hangup-at-chunk", "65536"} << "bad value for --hangup-at-chunk: 65536";
    QTest::newRow("stall at path 0")
        << QStringList{"--stall-at-path", "0"} << "bad value for --stall-at-path: 0";
    QTest::newRow("empty brush") << QStringList{"--ink-capacity", "0"}
                                 << "bad value for --ink-capacity: 0";
    QTest::newRow("density curve short of a full load")
        << QStringList{"--ink-density", "0 0,0.5 1"} << "bad value for --ink-density: 0 0,0.5 1";
    QTest::newRow("density rising as the load falls")
        << QStringList{"--ink-density", "0 1,1 0.5"} << "bad value for --ink-density: 0 1,1 0.5";
    QTest::newRow("density above 1")
        << QStringList{"--ink-density", "0 0,1 2"} << "bad value for --ink-density: 0 0,1 2";
    QTest::newRow("dry above a full load")
        << QStringList{"--dry-below", "1.5"} << "bad value for --dry-below: 1.5";
    QTest::newRow("ink stone of two numbers")
        << QStringList{"--ink-stone", "1,2"} << "bad value for --ink-stone: 1,2";
    QTest::newRow("empty firmware path")
        << QStringList{"--firmware-out", ""} << "bad value for --firmware-out: ";
}

void TestSimOptions::refuses_bad_arguments() {
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    std::vector<std::string> argv;
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    QCOMPARE(QString::fromStdString(parse_options(argv).error), error);
}

QTEST_APPLESS_MAIN(TestSimOptions)
#include "test_sim_options.moc"
