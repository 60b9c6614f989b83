// The version service client against a real TCP service on loopback.
#include "base/network_timeout.h"
#include "fixtures.h"
#include "updates/version_service.h"

#include <QElapsedTimer>
#include <QtTest>

namespace {

constexpr int test_timeout_ms = 500;
const QString localhost = QStringLiteral("127.0.0.1");

// A blocking step that gave up at its time-out: not much before, not much after.
void verify_gave_up_at_timeout(const StepResult& result, qint64 elapsed_ms) {
    QCOMPARE(result.status, StepStatus::timed_out);
    QVERIFY2(elapsed_ms >= test_timeout_ms - 50, qPrintable(QString::number(elapsed_ms)));
    QVERIFY2(elapsed_ms < test_timeout_ms + 3000, qPrintable(QString::number(elapsed_ms)));
}

} // namespace

class VersionServiceTest : public QObject {
    Q_OBJECT

private slots:
    void init() { set_network_timeout_ms(test_timeout_ms); }
    void answers_keyword_requests();
    void one_connection_carries_the_chain();
    void failures_have_their_kind_data();
    void failures_have_their_kind();
    void connect_gives_up_at_timeout();
    void send_gives_up_at_timeout();
    void receive_gives_up_at_timeout();
    void no_keyword_sends_nothing_and_times_out();
    void echoed_password_is_not_quoted();
    void reply_in_pieces_is_read_whole_data();
    void reply_in_pieces_is_read_whole();
    void dripping_service_times_out();
};

void VersionServiceTest::answers_keyword_requests() {
    ServiceFixture service;
    service.set_reply("calligraphy_new_version",
                      "105*update_1.0.5.zip*2024-05-01*fixes*/pkg/x64*1.0.5*5120\r\n");
    service.set_reply("arm_new_version_test", "7*arm_server_V1.0.7_3.zip*d*i*/fw*1.0.7*99");
    service.start_listening();

    const VersionReply software =
        query_version(localhost, QStringLiteral("calligraphy_new_version"), service.port());
    QVERIFY2(software.result.ok(), qPrintable(software.result.message));
    QCOMPARE(software.record.field_count(), 7);
    QCOMPARE(software.record.version_code().value_or(-1), 105);
    QCOMPARE(software.record.package_directory().value_or("!"), QStringLiteral("/pkg/x64"));

    const VersionReply firmware =
        query_version(localhost, QStringLiteral("arm_new_version_test"), service.port());
    QVERIFY2(firmware.result.ok(), qPrintable(firmware.result.message));
    QCOMPARE(firmware.record.package_file_name().value_or("!"),
             QStringLiteral("arm_server_V1.0.7_3.zip"));
    // Each one-shot query has its own connection.
    QCOMPARE(service.connections(), 2);
    QCOMPARE(service.requests(), (QStringList{"calligraphy_new_version", "arm_new_version_test"}));
}

void VersionServiceTest::one_connection_carries_the_chain() {
    ServiceFixture service;
    service.set_reply("calligraphy_new_version_test", "103*update_1.0.3.zip*d*i*/p*1.0.3*1");
    service.set_reply("calligraphy_version_2", "101*update_1.0.1.zip*d*i*/p*1.0.1*1");
    service.set_reply("calligraphy_version_1", "102*update_1.0.2.zip*d*i*/p*1.0.2*1");
    service.start_listening();

    VersionServiceConnection connection;
    QVERIFY(connection.open(localhost, service.port()).ok());
    QCOMPARE(connection.request(QStringLiteral("calligraphy_new_version_test"))
                 .record.version_code()
                 .value_or(-1),
             103);
    // A long pause between two requests does not end the connection.
    QTest::qWait(200);
    QCOMPARE(connection.request(chain_keyword(2)).record.version_code().value_or(-1), 101);
    QCOMPARE(connection.request(chain_keyword(1)).record.version_code().value_or(-1), 102);
    connection.close();
    QVERIFY(!connection.is_open());
    QCOMPARE(service.connections(), 1);
    QCOMPARE(service.requests(), (QStringList{"calligraphy_new_version_test",
                                              "calligraphy_version_2", "calligraphy_version_1"}));
}

void VersionServiceTest::failures_have_their_kind_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("status");

    QTest::newRow("service closes at once") << "close" << int(StepStatus::bad_reply);
    QTest::newRow("reply is not GBK") << "not_gbk" << int(StepStatus::bad_reply);
    QTest::newRow("connection refused") << "refused" << int(StepStatus::network_error);
    QTest::newRow("host name not found") << "unknown_host" << int(StepStatus::host_not_found);
    QTest::newRow("no address configured") << "empty_host" << int(StepStatus::host_not_found);
}

void VersionServiceTest::failures_have_their_kind() {
    QFETCH(QString, setup);
    QFETCH(int, status);
    std::unique_ptr<ServiceFixture> service;
    QString host = localhost;
    quint16 port = 0;
    if (setup == "close" || setup == "not_gbk") {
        service = std::make_unique<ServiceFixture>(
            setup == "close" ? ServiceFixture::Mode::close_at_once : ServiceFixture::Mode::not_gbk);
        service->start_listening();
        port = service->port();
    } else if (setup == "refused") {
        // A port that was just free: nothing listens there.
        SilentListener closed;
        port = closed.port();
    } else if (setup == "unknown_host") {
        host = QStringLiteral("no-such-host.invalid");
        port = 10086;
    } else {
        host = QString();
    }
    const VersionReply reply = query_version(host, QStringLiteral("calligraphy_new_version"), port);
    QCOMPARE(int(reply.result.status), status);
    QVERIFY(!reply.result.message.isEmpty());
}

void VersionServiceTest::connect_gives_up_at_timeout() {
    SilentListener listener(0);
    listener.fill_queue();
    VersionServiceConnection connection;
    QElapsedTimer clock;
    clock.start();
    const StepResult opened = connection.open(localhost, listener.port());
    verify_gave_up_at_timeout(opened, clock.elapsed());
    QVERIFY(!connection.is_open());
}

void VersionServiceTest::send_gives_up_at_timeout() {
    SilentListener listener;
    VersionServiceConnection connection;
    QVERIFY(connection.open(localhost, listener.port()).ok());
    // Far more than the socket buffers hold, and the peer never reads.
    const QString flood(64 * 1024 * 1024, QLatin1Char('x'));
    QElapsedTimer clock;
    clock.start();
    const VersionReply reply = connection.request(flood);
    verify_gave_up_at_timeout(reply.result, clock.elapsed());
}

void VersionServiceTest::receive_gives_up_at_timeout() {
    SilentListener listener;
    VersionServiceConnection connection;
    QVERIFY(connection.open(localhost, listener.port()).ok());
    QElapsedTimer clock;
    clock.start();
    const VersionReply reply = connection.request(QStringLiteral("calligraphy_new_version"));
    verify_gave_up_at_timeout(reply.result, clock.elapsed());
}

void VersionServiceTest::no_keyword_sends_nothing_and_times_out() {
    ServiceFixture service;
    service.set_reply("calligraphy_new_version", "105*x");
    service.start_listening();
    QElapsedTimer clock;
    clock.start();
    // The version file says True (capital T): no keyword is chosen.
    const VersionReply reply = query_version(
        localhost, software_keyword(QStringLiteral("64"), QStringLiteral("True")), service.port());
    verify_gave_up_at_timeout(reply.result, clock.elapsed());
    QCOMPARE(service.connections(), 1);
    QVERIFY(service.requests().isEmpty());
}

void VersionServiceTest::echoed_password_is_not_quoted() {
    const QString password = QStringLiteral("S3cret-pw_for-tests");
    write_settings("settings.ini", localhost, 21, "writer", password, QString());
    ServiceFixture service;
    // A reply that fails to parse is quoted in the log line that reports it.
    service.set_reply("calligraphy_new_version", ("code " + password + "*x").toUtf8());
    service.start_listening();
    const VersionReply reply =
        query_version(localhost, QStringLiteral("calligraphy_new_version"), service.port());
    QFile::remove("settings.ini");
    QVERIFY(!reply.result.ok());
    QVERIFY2(reply.result.message.contains("code ***"), qPrintable(reply.result.message));
    QVERIFY(!reply.result.message.contains(password));
}

void VersionServiceTest::reply_in_pieces_is_read_whole_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("piece_bytes"); // 0: one piece
    QTest::addColumn<int>("pause_ms");
    QTest::addColumn<int>("fields"); // of the record read

    const QByteArray record = "101*update_1.0.1.zip*2024-06-01*fixes*/pkg*1.0.1*4096\r\n";
    QTest::newRow("whole") << record << 0 << 0 << 7;
    QTest::newRow("the code cut after its first digit") << record << 1 << 0 << 7;
    QTest::newRow("pieces 50 ms apart") << record << 10 << 50 << 7;
    QTest::newRow("a byte every 150 ms, within the quiet interval")
        << record.left(8) << 1 << 150 << 2;
    // A pause longer than the quiet interval ends the reply: the rest is not waited for.
    QTest::newRow("a pause past the quiet interval") << record << 4 << 400 << 2;
    // Only the first 1024 bytes are taken.
    QTest::newRow("1500 bytes in pieces") << "101*" + QByteArray(1496, 'x') << 500 << 50 << 2;
}

void VersionServiceTest::reply_in_pieces_is_read_whole() {
    QFETCH(QByteArray, reply);
    QFETCH(int, piece_bytes);
    QFETCH(int, pause_ms);
    QFETCH(int, fields);
    set_network_timeout_ms(2000);
    ServiceFixture service;
    service.set_reply("calligraphy_new_version", reply);
    if (piece_bytes > 0)
        service.send_in_pieces(piece_bytes, pause_ms);
    service.start_listening();
    const VersionReply got =
        query_version(localhost, QStringLiteral("calligraphy_new_version"), service.port());
    QVERIFY2(got.result.ok(), qPrintable(got.result.message));
    QCOMPARE(got.record.field_count(), fields);
    QCOMPARE(got.record.version_code().value_or(-1), 101);
    if (reply.size() > 1024)
        QCOMPARE(got.record.package_file_name().value_or(QString()).size(), 1024 - 4);
}

void VersionServiceTest::dripping_service_times_out() {
    // A digit every 0.1 s for ever: never quiet, never 1024 bytes in the time-out.
    ServiceFixture service(ServiceFixture::Mode::drip);
    service.start_listening();
    QElapsedTimer clock;
    clock.start();
    const VersionReply got =
        query_version(localhost, QStringLiteral("calligraphy_new_version"), service.port());
    const qint64 elapsed = clock.elapsed();
    QCOMPARE(got.result.status, StepStatus::timed_out);
    QVERIFY2(got.result.message.contains("still arriving"), qPrintable(got.result.message));
    QVERIFY2(elapsed >= test_timeout_ms - 100 && elapsed < test_timeout_ms + 1000,
             qPrintable(QString::number(elapsed)));
}

QTEST_GUILESS_MAIN(VersionServiceTest)
#include "test_version_service.moc"
