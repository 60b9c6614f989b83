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
    QVERIFY(o.link_path.empty() && o.frame_log_path.empty());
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
                                                 "--frame-log",
                                                 "frames.log",
                                                 "--drop-ack",
                                                 "4",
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
    QCOMPARE(o.frame_log_path, std::string("frames.log"));
    QCOMPARE(o.arm.drop_ack_chunk, 4u);
    QVERIFY(parse_options({"--calibration", "none"}).options.arm.calibration ==
            armsim::CalibrationMode::none);
}

void TestSimOptions::refuses_bad_arguments_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown") << QStringList{"--fast"} << "unknown argument --fast";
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
#include "tst_sim_options.moc"
