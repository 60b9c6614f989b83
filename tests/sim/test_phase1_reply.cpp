// The simulator's optional early answer to calibration phase 1: its option and its reply.

#include "arm_model.h"
#include "sim_options.h"
#include "test_bytes.h"

#include <QtTest>

using armsim::ArmModel;
using armsim::SimConfig;

class TestPhase1Reply : public QObject {
    Q_OBJECT
private slots:
    void option_data();
    void option();
    void answers_phase_one_at_once_and_phase_two_as_configured();
};

void TestPhase1Reply::option_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("default: none") << QStringList{} << -1 << true;
    QTest::newRow("code 7") << QStringList{"--phase1-reply", "7"} << 7 << true;
    QTest::newRow("code 0") << QStringList{"--phase1-reply", "0"} << 0 << true;
    QTest::newRow("too big") << QStringList{"--phase1-reply", "256"} << -1 << false;
    QTest::newRow("negative") << QStringList{"--phase1-reply", "-1"} << -1 << false;
}

void TestPhase1Reply::option() {
    QFETCH(QStringList, args);
    QFETCH(int, reply);
    QFETCH(bool, ok);
    std::vector<std::string> argv;
    for (const QString& a : args)
        argv.push_back(a.toStdString());
    const armsim::ParseResult r = armsim::parse_options(argv);
    QCOMPARE(r.ok(), ok);
    if (ok)
        QCOMPARE(r.options.arm.phase1_reply, reply);
}

void TestPhase1Reply::answers_phase_one_at_once_and_phase_two_as_configured() {
    SimConfig config;
    config.phase1_reply = 7;
    config.calibration = armsim::CalibrationMode::success;
    config.calibration_delay = 0.2;
    ArmModel model(config);
    model.handle_frame(armsim::build_frame(125, 3, {1}));
    QStringList replies;
    for (const armsim::Bytes& r : model.take_replies())
        replies << hex_of(r);
    QCOMPARE(replies, QStringList{"BB BB 03 7D 03 07 79"});
    model.handle_frame(armsim::build_frame(125, 3, {2}));
    for (int i = 0; i < 20; ++i)
        model.tick(0.02);
    replies.clear();
    for (const armsim::Bytes& r : model.take_replies())
        replies << hex_of(r);
    QCOMPARE(replies, QStringList{"BB BB 03 7D 03 00 80"});
}

QTEST_APPLESS_MAIN(TestPhase1Reply)
#include "test_phase1_reply.moc"
