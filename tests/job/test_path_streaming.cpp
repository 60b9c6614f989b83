// One character streamed to a memory port whose far end plays the arm: the
// path packets and their order on the wire, the 18-point slices, the path
// numbers, a stroke that fails, and the completion wait on the arm's count of
// completed paths.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "job/path_streaming.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/serial_port.h"
#include "tests/link/frames.h"
#include "tests/support/memory_port.h"
#include "tests/support/message_recorder.h"
#include "tests/support/waiting.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QtTest>

#include <atomic>
#include <future>
#include <thread>

using namespace std::chrono_literals;

namespace {

// A stroke text of `points` points: its start line and points - 1 point lines.
QString stroke_of(int points, int offset = 0) {
    QString text = QStringLiteral("m %1 20\n").arg(10 + offset);
    for (int i = 1; i < points; ++i)
        text += QStringLiteral("l %1 %2\n").arg(10 + offset).arg(20 + i);
    return text;
}

QString character_of(int strokes, int points = 3) {
    QString text;
    for (int i = 0; i < strokes; ++i)
        text += stroke_of(points, i);
    return text;
}

// What a frame is, as far as the paths are concerned.
struct PathFrame {
    int kind = 0;   // sub-command: 1 start, 2 points, 3 end; 0 another frame
    int number = 0; // start: the path number; points: the point count
};

PathFrame read_path_frame(const QByteArray& frame) {
    const auto at = [&](int i) { return static_cast<quint8>(frame[i]); };
    if (frame.size() < 6 || at(3) != 70 || at(4) != 4)
        return {};
    const int kind = at(5);
    if (kind == 1)
        return {1, (at(7) << 8) | at(8)};
    if (kind == 2)
        return {2, at(6)};
    return {kind, 0};
}

// "S1" path start 1, "P18" points packet of 18 points, "E" path end.
QString token(const PathFrame& f) {
    switch (f.kind) {
    case 1:
        return QStringLiteral("S%1").arg(f.number);
    case 2:
        return QStringLiteral("P%1").arg(f.number);
    case 3:
        return QStringLiteral("E");
    default:
        return QStringLiteral("?");
    }
}

// Plays the arm on a memory port: status reports every 20 ms (armsim's
// default rate) with the completed-path count the test sets, and every frame
// the controller sent, split whole.
class FakeArm {
public:
    FakeArm() {
        opener.add(device(), line);
        reporter = std::thread([this] {
            while (!quit) {
                {
                    QMutexLocker lock(&reporting_mutex);
                    if (reporting)
                        report(count);
                }
                std::this_thread::sleep_for(20ms);
            }
        });
    }
    ~FakeArm() {
        quit = true;
        reporter.join();
    }

    // The name the controller opens the port by.
    static QString device() { return QStringLiteral("fake-arm"); }

    // The frames received within `timeout_ms`, or once `until` is among them.
    QStringList tokens(int timeout_ms, const QString& until = QString()) {
        QDeadlineTimer deadline(timeout_ms);
        do {
            const QByteArray more = line->written_from(consumed, deadline.remainingTime());
            consumed += more.size();
            bytes += more;
            split();
            if (!until.isEmpty() && seen.contains(until))
                break;
        } while (!deadline.hasExpired());
        return seen;
    }
    // Every frame received so far: once the writer has returned, all it sent.
    QStringList sent() { return tokens(0); }

    void report(int completed) { line->feed(test_frames::status_report(0, -247, 144, completed)); }
    // The reports every 20 ms on or off; off, none is on its way when this returns.
    void set_reporting(bool on) {
        QMutexLocker lock(&reporting_mutex);
        reporting = on;
    }

    std::atomic<int> count{0};
    QList<QByteArray> frames;

private:
    void split() {
        while (bytes.size() >= 3) {
            const int size = static_cast<quint8>(bytes[2]) + 4;
            if (bytes.size() < size)
                return;
            frames << bytes.left(size);
            seen << token(read_path_frame(frames.last()));
            bytes.remove(0, size);
        }
    }

    std::shared_ptr<MemoryPort> line = std::make_shared<MemoryPort>();
    MemoryPortOpener opener;
    QMutex reporting_mutex; // held while a report is fed
    bool reporting = true;
    std::atomic<bool> quit{false};
    std::thread reporter;
    int consumed = 0;
    QByteArray bytes;
    QStringList seen;
};

} // namespace

class TestPathStreaming : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void points_packets_per_stroke_data();
    void points_packets_per_stroke();
    void path_numbers_start_again_per_character();
    void failing_third_stroke_ends_the_character();
    void only_the_exact_count_ends_the_wait();
    void count_left_by_the_character_before_data();
    void count_left_by_the_character_before();
    void stops_between_strokes_and_in_the_wait_data();
    void stops_between_strokes_and_in_the_wait();

private:
    // Writes one character on a worker thread, as the job does.
    std::shared_future<CharacterEnd> write(const QString& text,
                                           std::function<QString()> down_height = {});

    std::unique_ptr<FakeArm> arm;
    std::shared_ptr<SerialPort> port;
    std::unique_ptr<DataReceive> receiver;
    std::unique_ptr<MessageRecorder> messages;
    std::atomic<bool> cancelled{false};
    // Kept so that a failed check never leaves a writer behind.
    std::vector<std::shared_future<CharacterEnd>> pending;
};

void TestPathStreaming::initTestCase() {
    QFile::remove("test.log");
    install_log_files({"test.log"});
}

void TestPathStreaming::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    arm = std::make_unique<FakeArm>();
    port = open_serial_port(FakeArm::device());
    arm_state().set_sers(port);
    arm_state().ping_flag = true;
    receiver = std::make_unique<DataReceive>(arm_state());
    receiver->start_receiving();
    cancelled = false;
}

void TestPathStreaming::cleanup() {
    cancelled = true;
    pending.clear();
    receiver->flag_change();
    QVERIFY(wait_until([&] { return !receiver->isRunning(); }, 5000));
    receiver.reset();
    port->close();
    arm.reset();
    QCOMPARE(messages->texts(), QStringList());
    messages.reset();
    arm_state().reset();
}

std::shared_future<CharacterEnd> TestPathStreaming::write(const QString& text,
                                                          std::function<QString()> down_height) {
    if (!down_height)
        down_height = [] { return QStringLiteral("85.30"); };
    WaitStops stops;
    stops.cancelled = &cancelled;
    stops.link_lost = &receiver->stop_request();
    std::shared_future<CharacterEnd> done =
        std::async(std::launch::async, [text, down_height, stops] {
            return write_character(text, down_height, stops);
        }).share();
    pending.push_back(done);
    return done;
}

void TestPathStreaming::points_packets_per_stroke_data() {
    QTest::addColumn<int>("points");
    QTest::addColumn<QStringList>("packets");
    QTest::newRow("1") << 1 << QStringList{"S1", "P1", "E"};
    QTest::newRow("18") << 18 << QStringList{"S1", "P18", "E"};
    QTest::newRow("19") << 19 << QStringList{"S1", "P18", "P1", "E"};
    QTest::newRow("36") << 36 << QStringList{"S1", "P18", "P18", "E"};
    QTest::newRow("37") << 37 << QStringList{"S1", "P18", "P18", "P1", "E"};
}

void TestPathStreaming::points_packets_per_stroke() {
    QFETCH(int, points);
    QFETCH(QStringList, packets);
    std::shared_future<CharacterEnd> done = write(stroke_of(points));
    QCOMPARE(arm->tokens(3000, "E"), packets);
    // The points in order across the packets, the start point first.
    QStringList ys;
    for (const QByteArray& frame : arm->frames) {
        if (read_path_frame(frame).kind != 2)
            continue;
        QCOMPARE(static_cast<quint8>(frame[2]), quint8(4 + 13 * read_path_frame(frame).number));
        for (int at = 7; at + 13 <= frame.size(); at += 13) {
            ys << QString::number((static_cast<quint8>(frame[at + 5]) << 8) |
                                  static_cast<quint8>(frame[at + 6]));
            QCOMPARE(static_cast<quint8>(frame[at + 12]), quint8(5));
        }
    }
    QCOMPARE(ys.size(), points);
    for (int i = 0; i < points; ++i)
        QCOMPARE(ys[i], QString::number(315 + i)); // y' = -295 - (20 + i)
    arm->count = 1;
    QCOMPARE(done.wait_for(3s), std::future_status::ready);
    QCOMPARE(done.get(), CharacterEnd::complete);
}

void TestPathStreaming::path_numbers_start_again_per_character() {
    std::shared_future<CharacterEnd> first = write(character_of(3));
    QTRY_COMPARE_WITH_TIMEOUT(arm->sent().count("E"), 3, 3000);
    arm->count = 3;
    QCOMPARE(first.wait_for(3s), std::future_status::ready);
    QCOMPARE(first.get(), CharacterEnd::complete);
    arm->count = 0;
    std::shared_future<CharacterEnd> second = write(character_of(2));
    QTRY_COMPARE_WITH_TIMEOUT(arm->sent().count("E"), 5, 3000);
    arm->count = 2;
    QCOMPARE(second.wait_for(3s), std::future_status::ready);
    QStringList starts = arm->sent().filter(QRegularExpression("^S"));
    QCOMPARE(starts, (QStringList{"S1", "S2", "S3", "S1", "S2"}));
}

void TestPathStreaming::failing_third_stroke_ends_the_character() {
    QString text = character_of(2) + QStringLiteral("m 10 x\nl 1 2\n") + character_of(2);
    arm->count = 0;
    std::shared_future<CharacterEnd> done = write(text);
    // No report of two completed paths is needed: the wait is skipped.
    QCOMPARE(done.wait_for(2s), std::future_status::ready);
    QCOMPARE(done.get(), CharacterEnd::stroke_failed);
    QCOMPARE(arm->sent(), (QStringList{"S1", "P3", "E", "S2", "P3", "E"}));
}

void TestPathStreaming::only_the_exact_count_ends_the_wait() {
    arm->count = 3;
    std::shared_future<CharacterEnd> done = write(character_of(2));
    arm->tokens(3000, "S2");
    QVERIFY(done.wait_for(600ms) == std::future_status::timeout);
    arm->set_reporting(false);
    arm->report(2);
    QCOMPARE(done.wait_for(1s), std::future_status::ready);
    QCOMPARE(done.get(), CharacterEnd::complete);
    QCOMPARE(arm_state().reuse_num.load(), 0);
    // The 0 written at the end holds only until the next report.
    arm->report(2);
    QTRY_COMPARE_WITH_TIMEOUT(arm_state().reuse_num.load(), 2, 1000);
    arm->set_reporting(true);
}

// The arm still reports the count of the character before, equal to this
// one's paths, until it has read this character's first path.
void TestPathStreaming::count_left_by_the_character_before_data() {
    QTest::addColumn<bool>("count_moves"); // the arm's count goes to 0 and back up
    QTest::newRow("count moves off and back") << true;
    QTest::newRow("count never seen to move") << false;
}

void TestPathStreaming::count_left_by_the_character_before() {
    QFETCH(bool, count_moves);
    const wait_clock::ResetOnExit reset_clock;
    arm->count = 3;
    QTRY_COMPARE_WITH_TIMEOUT(arm_state().reuse_num.load(), 3, 1000);
    const std::chrono::milliseconds started = wait_clock::now();
    std::shared_future<CharacterEnd> done = write(character_of(3));
    arm->tokens(3000, "S3");
    QVERIFY(done.wait_for(400ms) == std::future_status::timeout);
    if (count_moves) {
        arm->count = 0;
        QVERIFY(done.wait_for(400ms) == std::future_status::timeout);
        arm->count = 3;
        QCOMPARE(done.wait_for(1s), std::future_status::ready);
    } else {
        // Drawn whole between two reports: taken as done once the bound has
        // passed, by the wait clock, which moves on 50 ms at every report.
        QDeadlineTimer limit(2000);
        while (done.wait_for(0s) != std::future_status::ready && !limit.hasExpired()) {
            const int reports = arm_state().status_reports.load();
            QVERIFY(wait_until([&] { return arm_state().status_reports.load() > reports; }, 1000));
            wait_clock::advance(50ms);
        }
        QCOMPARE(done.wait_for(0s), std::future_status::ready);
        const qint64 waited = (wait_clock::now() - started).count();
        QVERIFY2(waited >= 900, qPrintable(QString::number(waited)));
    }
    QCOMPARE(done.get(), CharacterEnd::complete);
}

void TestPathStreaming::stops_between_strokes_and_in_the_wait_data() {
    QTest::addColumn<bool>("cancel");         // else the link is lost
    QTest::addColumn<bool>("during_strokes"); // else during the completion wait
    QTest::newRow("cancelled between strokes") << true << true;
    QTest::newRow("cancelled in the wait") << true << false;
    QTest::newRow("link lost between strokes") << false << true;
    QTest::newRow("link lost in the wait") << false << false;
}

void TestPathStreaming::stops_between_strokes_and_in_the_wait() {
    QFETCH(bool, cancel);
    QFETCH(bool, during_strokes);
    const auto stop = [this, cancel] {
        if (cancel)
            cancelled = true;
        else
            receiver->flag_change();
    };
    int parsed = 0;
    // The down height is read for every stroke: the stop comes while the second is parsed.
    std::function<QString()> down_height = [&] {
        if (++parsed == 2 && during_strokes)
            stop();
        return QStringLiteral("85.30");
    };
    std::shared_future<CharacterEnd> done = write(character_of(4), down_height);
    if (!during_strokes) {
        arm->tokens(3000, "S4");
        QVERIFY(done.wait_for(300ms) == std::future_status::timeout);
        stop();
    }
    QCOMPARE(done.wait_for(300ms), std::future_status::ready);
    QCOMPARE(done.get(), CharacterEnd::stopped);
    const QStringList sent = arm->sent();
    QCOMPARE(sent.count("E"), during_strokes ? 2 : 4);
    QCOMPARE(sent.last(), QStringLiteral("E"));
}

QTEST_GUILESS_MAIN(TestPathStreaming)
#include "test_path_streaming.moc"
