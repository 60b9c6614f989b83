#include "tests/support/armsim_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

ArmsimProcess::ArmsimProcess(const QStringList& options) : dir(std::make_unique<QTemporaryDir>()) {
    log_path = dir->filePath(QStringLiteral("frames.log"));
    process.setProgram(QStringLiteral(ROZO_STAGE_DIR "/armsim"));
    process.setArguments(QStringList{QStringLiteral("--frame-log"), log_path} + options);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start();
    if (!process.waitForStarted(5000))
        return;
    QDeadlineTimer deadline(5000);
    while (!process.canReadLine() && !deadline.hasExpired())
        process.waitForReadyRead(100);
    device_path = QString::fromLocal8Bit(process.readLine()).trimmed();
}

ArmsimProcess::~ArmsimProcess() {
    process.terminate();
    if (!process.waitForFinished(3000))
        process.kill();
    process.waitForFinished(1000);
}

QList<LoggedFrame> ArmsimProcess::frames() const {
    QList<LoggedFrame> frames;
    QFile file(log_path);
    if (!file.open(QIODevice::ReadOnly))
        return frames;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        QString line = QString::fromLatin1(raw).trimmed();
        if (line.isEmpty())
            continue;
        LoggedFrame frame;
        const int blank = line.indexOf(QLatin1Char(' '));
        frame.seconds = line.left(blank).toDouble();
        line = line.mid(blank + 1);
        if (line.startsWith(QLatin1String("BAD "))) {
            frame.bad_checksum = true;
            line = line.mid(4);
        }
        frame.hex = line;
        frames << frame;
    }
    return frames;
}

QStringList hex_of(const QList<LoggedFrame>& frames) {
    QStringList hex;
    for (const LoggedFrame& frame : frames)
        hex << frame.hex;
    return hex;
}

bool poll_for_frame(const std::function<QList<LoggedFrame>()>& frames, const QString& hex,
                    int timeout_ms, int period_ms) {
    const QDeadlineTimer deadline(timeout_ms);
    do {
        if (hex_of(frames()).contains(hex))
            return true;
        QThread::msleep(period_ms);
    } while (!deadline.hasExpired());
    return false;
}

QStringList ArmsimProcess::frame_hex() const {
    return hex_of(frames());
}

bool ArmsimProcess::wait_for_frame(const QString& hex, int timeout_ms) const {
    // Each look reads the frame log's file.
    return poll_for_frame([this] { return frames(); }, hex, timeout_ms, 20);
}
