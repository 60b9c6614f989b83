// The armsim program end to end: started as a process, reached through its pty.

#include "frame_codec.h"
#include "frame_reader.h"
#include "sim_frames.h"
#include "test_bytes.h"

#include <QImage>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using armsim::Bytes;
using armsim::ReceivedFrame;
using armsim::Vec3;

Q_DECLARE_METATYPE(Vec3)

namespace {

// One armsim process; stopped with SIGTERM when the test ends.
class SimProcess {
public:
    ~SimProcess() {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
        }
    }

    // Starts the program and reads the device path from its first line.
    bool start(const QStringList& args) {
        process.setProgram(QStringLiteral(ROZO_STAGE_DIR "/armsim"));
        process.setArguments(args);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        if (!process.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        while (!process.canReadLine() && timer.elapsed() < 5000)
            process.waitForReadyRead(100);
        device = QString::fromLocal8Bit(process.readLine()).trimmed();
        return !device.isEmpty();
    }

    QProcess process;
    QString device;
};

// The controller's end of the pty, in raw mode, without waiting reads.
class RawPort {
public:
    ~RawPort() { close(); }

    bool open(const QString& path) {
        fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0)
            return false;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
        ::tcflush(fd_, TCIFLUSH);
        reader_ = armsim::FrameReader();
        return true;
    }

    void close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    bool send(const Bytes& frame) {
        return ::write(fd_, frame.data(), frame.size()) == ssize_t(frame.size());
    }

    // Hands received frames to on_frame until it returns true (result true) or the time
    // runs out or the port fails (false). raw_bytes counts every byte read.
    bool read_until(int timeout_ms, const std::function<bool(const ReceivedFrame&)>& on_frame) {
        QElapsedTimer timer;
        timer.start();
        bool done = false;
        while (!done && timer.elapsed() < timeout_ms) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            std::uint8_t buffer[512];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EAGAIN)
                continue;
            if (n <= 0) {
                hung_up = true;
                return false;
            }
            raw_bytes += std::size_t(n);
            reader_.feed(buffer, std::size_t(n), [&](const ReceivedFrame& f) {
                if (!done && on_frame(f))
                    done = true;
            });
        }
        return done;
    }

    std::size_t raw_bytes = 0;
    bool hung_up = false;

private:
    int fd_ = -1;
    armsim::FrameReader reader_;
};

bool is_report(const ReceivedFrame& f) {
    return f.checksum_ok && f.bytes.size() == 37 && f.bytes[3] == 10 && f.bytes[4] == 80;
}

bool reports_position(const ReceivedFrame& f, double x, double y, double z) {
    return is_report(f) && qAbs(armsim::read_number(f.bytes, 6) - x) < 0.02 &&
           qAbs(armsim::read_number(f.bytes, 10) - y) < 0.02 &&
           qAbs(armsim::read_number(f.bytes, 14) - z) < 0.02;
}

// Waits until the frame log holds a line for the frame.
bool logged(const QString& path, const QString& hex) {
    const QRegularExpression line(QStringLiteral("^\\d+\\.\\d{3} ") +
                                      QRegularExpression::escape(hex) + QStringLiteral("$"),
                                  QRegularExpression::MultilineOption);
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) &&
            line.match(QString::fromLatin1(file.readAll())).hasMatch())
            return true;
        QTest::qWait(50);
    }
    return false;
}

} // namespace

class TestArmsimE2e : public QObject {
    Q_OBJECT
private slots:
    void talks_over_the_pty();
    void first_report_after_a_move_shows_where_it_stood_data();
    void first_report_after_a_move_shows_where_it_stood();
    void goes_silent_then_hangs_up();
    void writes_the_sheet_and_the_arm_time();
};

void TestArmsimE2e::talks_over_the_pty() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("arm"));
    const QString log = dir.filePath(QStringLiteral("frames.log"));
    SimProcess sim;
    QVERIFY(sim.start({"--link", link, "--frame-log", log, "--speed", "400"}));
    QVERIFY2(sim.device.startsWith(QLatin1String("/dev/")), qPrintable(sim.device));
    QCOMPARE(QFileInfo(link).symLinkTarget(), sim.device);

    RawPort port;
    QVERIFY(port.open(link));
    int reports = 0;
    int bad = 0;
    bool first_at_zero = false;
    port.read_until(1000, [&](const ReceivedFrame& f) {
        bad += !f.checksum_ok;
        if (is_report(f) && reports++ == 0)
            first_at_zero = reports_position(f, 0, -247, 144);
        return false;
    });
    QVERIFY2(reports >= 10, qPrintable(QString::number(reports))); // 50 a second by default
    QCOMPARE(bad, 0);
    QVERIFY(first_at_zero);

    QVERIFY(port.send(from_hex("BB BB 02 02 02 FC")));
    QVERIFY(port.read_until(2000, [](const ReceivedFrame& f) {
        return f.checksum_ok && f.bytes.size() == 9 && f.bytes[3] == 2 && f.bytes[4] == 2 &&
               armsim::read_counter(f.bytes, 6) == 300;
    }));

    // Relative move 0, -25, 11 from zero.
    QVERIFY(port.send(from_hex("BB BB 1B 44 04 04 00 00 00 00 01 00 19 00 00 00 0B 00 "
                               "00 00 00 00 00 00 00 00 00 00 00 00 8F")));
    QVERIFY(port.read_until(
        5000, [](const ReceivedFrame& f) { return reports_position(f, 0, -272, 155); }));

    // Closed and opened again, the port still carries reports and commands.
    port.close();
    QTest::qWait(300);
    QVERIFY(port.open(link));
    QVERIFY(port.send(from_hex("BB BB 02 79 04 83")));
    QVERIFY(port.read_until(
        5000, [](const ReceivedFrame& f) { return reports_position(f, 0, -247, 144); }));
    QVERIFY(!port.hung_up);

    QVERIFY(logged(log, QStringLiteral("BB BB 02 02 02 FC")));
    QVERIFY(logged(log, QStringLiteral("BB BB 02 79 04 83")));

    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(5000));
    QCOMPARE(sim.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.process.exitCode(), 0);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TestArmsimE2e::first_report_after_a_move_shows_where_it_stood_data() {
    using namespace sim_frames;
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QList<Bytes>>("frames");
    QTest::addColumn<Vec3>("end");
    // Every row starts at 10, -300, 120. Travel per report: speed / rate.
    const QList<Bytes> relative{point_move(4, Vec3{0, -25, 11})};
    const Vec3 relative_end{10, -325, 131};
    QTest::newRow("relative, defaults: 4 per report") << QStringList() << relative << relative_end;
    QTest::newRow("relative, 1000 at 20: 50 per report")
        << QStringList{"--speed", "1000", "--rate", "20"} << relative << relative_end;
    QTest::newRow("relative, 60 at 25: 2.4 per report")
        << QStringList{"--speed", "60", "--rate", "25"} << relative << relative_end;
    QTest::newRow("relative, 400 at 10: 40 per report")
        << QStringList{"--speed", "400", "--rate", "10"} << relative << relative_end;
    QTest::newRow("absolute, defaults")
        << QStringList() << QList<Bytes>{point_move(3, Vec3{-20, -330, 100})}
        << Vec3{-20, -330, 100};
    QTest::newRow("zero, defaults")
        << QStringList() << QList<Bytes>{command(121, 4)} << armsim::zero_position;
    const std::vector<Bytes> stroke = path(1, {Vec3{30, -320, 100}, Vec3{-30, -320, 100}});
    QTest::newRow("path start, defaults")
        << QStringList() << QList<Bytes>(stroke.begin(), stroke.end()) << Vec3{-30, -320, 100};
}

// A command that arrives between two reports moves the arm only after the next report,
// which still shows where the arm stood: a wait that captures its start from that report
// measures the move from the right place.
void TestArmsimE2e::first_report_after_a_move_shows_where_it_stood() {
    QFETCH(QStringList, options);
    QFETCH(QList<Bytes>, frames);
    QFETCH(Vec3, end);
    SimProcess sim;
    QVERIFY(sim.start(options));
    RawPort port;
    QVERIFY(port.open(sim.device));
    QVERIFY(port.send(sim_frames::point_move(3, Vec3{10, -300, 120})));
    QVERIFY(port.read_until(
        5000, [](const ReceivedFrame& f) { return reports_position(f, 10, -300, 120); }));

    // Sent right behind a report, so the next one is made after the command arrived.
    QVERIFY(port.read_until(2000, is_report));
    for (const Bytes& frame : frames)
        QVERIFY(port.send(frame));
    ReceivedFrame first;
    QVERIFY(port.read_until(2000, [&](const ReceivedFrame& f) {
        first = f;
        return is_report(f);
    }));
    QVERIFY2(reports_position(first, 10, -300, 120),
             qPrintable(QStringLiteral("%1, %2, %3")
                            .arg(armsim::read_number(first.bytes, 6))
                            .arg(armsim::read_number(first.bytes, 10))
                            .arg(armsim::read_number(first.bytes, 14))));
    QVERIFY(port.read_until(
        5000, [&](const ReceivedFrame& f) { return reports_position(f, end.x, end.y, end.z); }));
}

void TestArmsimE2e::goes_silent_then_hangs_up() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("frames.log"));
    SimProcess sim;
    // The hang-up comes half a second after the silent second below has been read.
    QVERIFY(sim.start(
        {"--garbage", "--silent-after", "0.5", "--hangup-after", "2.5", "--frame-log", log}));
    QElapsedTimer clock;
    clock.start();
    RawPort port;
    QVERIFY(port.open(sim.device));

    // Before the silence: reports with garbage bytes between them, none taken for a frame.
    std::size_t frame_bytes = 0;
    int reports = 0;
    int bad = 0;
    port.read_until(400, [&](const ReceivedFrame& f) {
        bad += !f.checksum_ok;
        frame_bytes += f.bytes.size();
        reports += is_report(f);
        return false;
    });
    QVERIFY(reports >= 3);
    QCOMPARE(bad, 0);
    QVERIFY(port.raw_bytes > frame_bytes);

    // Silent: nothing arrives, yet what is sent is still read and logged.
    port.read_until(int(1000 - clock.elapsed()), [](const ReceivedFrame&) { return false; });
    const std::size_t before = port.raw_bytes;
    QVERIFY(port.send(from_hex("BB BB 03 00 01 01 FE")));
    port.read_until(int(2000 - clock.elapsed()), [](const ReceivedFrame&) { return false; });
    QCOMPARE(port.raw_bytes, before);
    QVERIFY(logged(log, QStringLiteral("BB BB 03 00 01 01 FE")));

    // The hang-up fails the port and ends the program.
    port.read_until(6000, [](const ReceivedFrame&) { return false; });
    QVERIFY(port.hung_up);
    QVERIFY(sim.process.waitForFinished(5000));
    QCOMPARE(sim.process.exitCode(), 0);
}

namespace {

bool reports_count(const ReceivedFrame& f, int count) {
    return is_report(f) && armsim::read_counter(f.bytes, 30) == count;
}

bool reports_out_of_bounds(const ReceivedFrame& f, bool set) {
    return is_report(f) && (f.bytes[35] == 0x25) == set;
}

int dark_pixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += qRed(image.pixel(x, y)) < 60;
    return n;
}

} // namespace

// A stroke drawn through the pty reaches the sheet file once the character is finished;
// a point beyond reach is reported until the queue is dropped; the time is reported at exit.
void TestArmsimE2e::writes_the_sheet_and_the_arm_time() {
    using namespace sim_frames;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString sheet = dir.filePath(QStringLiteral("sheet.png"));
    const QString report = dir.filePath(QStringLiteral("times.txt"));
    SimProcess sim;
    QVERIFY(sim.start({"--speed", "500", "--sheet", sheet, "--report", report}));
    RawPort port;
    QVERIFY(port.open(sim.device));

    for (const Bytes& frame : path(
             1, {Vec3{30, -365, 90}, Vec3{30, -365, 82}, Vec3{-30, -365, 82}, Vec3{-30, -365, 90}}))
        QVERIFY(port.send(frame));
    QVERIFY(port.read_until(5000, [](const ReceivedFrame& f) { return reports_count(f, 1); }));
    QVERIFY(!QFileInfo::exists(sheet));
    QVERIFY(port.send(control_signal(5)));
    QElapsedTimer timer;
    timer.start();
    while (!QFileInfo::exists(sheet) && timer.elapsed() < 5000)
        QTest::qWait(20);
    QImage image(sheet);
    QVERIFY2(!image.isNull(), qPrintable(sheet));
    // 60 by 3.7 units at 2 pixels a unit, the core of it fully inked.
    const int dark = dark_pixels(image);
    QVERIFY2(dark > 400 && dark < 1200, qPrintable(QString::number(dark)));

    QVERIFY(port.send(point_move(3, Vec3{0, -900, 100})));
    QVERIFY(port.read_until(2000,
                            [](const ReceivedFrame& f) { return reports_out_of_bounds(f, true); }));
    QVERIFY(port.send(control_signal(4)));
    QVERIFY(port.read_until(
        2000, [](const ReceivedFrame& f) { return reports_out_of_bounds(f, false); }));

    sim.process.terminate();
    QVERIFY(sim.process.waitForFinished(5000));
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QMap<QString, double> times;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            times[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    QCOMPARE(times.keys(), (QStringList{"drawing", "moving", "table", "total"}));
    QVERIFY2(qAbs(times["drawing"] - (3.3 + 60 + 3.3) / 500) < 0.005,
             qPrintable(QString::number(times["drawing"])));
    QVERIFY(times["moving"] > 0.1 && times["table"] == 0);
    QVERIFY(qAbs(times["total"] - times["moving"] - times["drawing"]) < 0.002);
}

QTEST_GUILESS_MAIN(TestArmsimE2e)
#include "test_armsim_e2e.moc"
