#include "base/logging.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// A record repeated within this time of its previous occurrence is counted
// instead of written; the count is written once this time has passed since
// counting began, before the next different record, or when the log closes.
constexpr qint64 repeat_interval_ms = 5000;

// Everything of a record but its time: two records with equal keys are
// identical lines apart from the time.
struct RecordKey {
    quintptr thread_id = 0;
    const char* source_file = nullptr;
    int line = 0;
    QString level;
    QString message;

    bool operator==(const RecordKey& other) const {
        return thread_id == other.thread_id && line == other.line && level == other.level &&
               message == other.message && qstrcmp(source_file, other.source_file) == 0;
    }
};

struct Logger {
    QMutex mutex;
    std::vector<std::unique_ptr<QFile>> files;
    QElapsedTimer clock;
    bool has_last = false;
    RecordKey last;
    qint64 last_seen_ms = 0;
    QDateTime last_seen_at;
    qint64 repeats = 0;
    qint64 counting_since_ms = 0;
    bool exit_flush_registered = false;
};

Logger& logger() {
    static Logger instance;
    return instance;
}

QString level_name(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBUG");
    case QtInfoMsg:
        return QStringLiteral("INFO");
    case QtWarningMsg:
        return QStringLiteral("WARNING");
    case QtCriticalMsg:
        return QStringLiteral("ERROR");
    case QtFatalMsg:
        return QStringLiteral("CRITICAL");
    }
    return QStringLiteral("INFO");
}

const char* base_name(const char* path) {
    if (!path)
        return "";
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// Caller holds the mutex.
void write_line(Logger& log, const QDateTime& when, const RecordKey& key, const QString& message) {
    const QByteArray line =
        format_log_record(when, key.thread_id, key.source_file, key.line, key.level, message)
            .toUtf8() +
        '\n';
    for (auto& file : log.files) {
        file->write(line);
        file->flush();
    }
}

// Writes the count of the last record's repeats, if any. Caller holds the mutex.
void write_repeats(Logger& log) {
    if (log.repeats == 0)
        return;
    write_line(log, log.last_seen_at, log.last,
               QStringLiteral("repeated %1 times").arg(log.repeats));
    log.repeats = 0;
}

void write_record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The logger runs at INFO: debug output is not recorded.
    if (type == QtDebugMsg)
        return;
    const QDateTime now = QDateTime::currentDateTime();
    RecordKey key{reinterpret_cast<quintptr>(QThread::currentThreadId()), base_name(context.file),
                  context.line, level_name(type), message};
    Logger& log = logger();
    QMutexLocker lock(&log.mutex);
    const qint64 now_ms = log.clock.elapsed();
    if (log.has_last && key == log.last && now_ms - log.last_seen_ms < repeat_interval_ms) {
        if (log.repeats == 0)
            log.counting_since_ms = now_ms;
        ++log.repeats;
        log.last_seen_ms = now_ms;
        log.last_seen_at = now;
        if (now_ms - log.counting_since_ms >= repeat_interval_ms)
            write_repeats(log);
        return;
    }
    write_repeats(log);
    write_line(log, now, key, message);
    log.last = std::move(key);
    log.has_last = true;
    log.last_seen_ms = now_ms;
    log.last_seen_at = now;
}

// Messages become one line: a line end inside a message cannot start a record.
QString escape_line_ends(QString message) {
    message.replace(QLatin1Char('\r'), QLatin1String("\\r"));
    message.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return message;
}

} // namespace

QString format_log_record(const QDateTime& when, quintptr thread_id, const char* source_file,
                          int line, const QString& level, const QString& message) {
    return QStringLiteral("[%1][%2][%3][line: %4][%5] ## %6")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")))
        .arg(thread_id)
        .arg(QString::fromUtf8(base_name(source_file)))
        .arg(line)
        .arg(level, escape_line_ends(message));
}

void install_log_files(const QStringList& file_names) {
    Logger& log = logger();
    {
        QMutexLocker lock(&log.mutex);
        if (!log.clock.isValid())
            log.clock.start();
        for (const QString& name : file_names) {
            auto file = std::make_unique<QFile>(name);
            if (file->open(QIODevice::WriteOnly | QIODevice::Append))
                log.files.push_back(std::move(file));
        }
        // The count of repeats still pending is written when the program ends.
        if (!log.exit_flush_registered) {
            log.exit_flush_registered = true;
            std::atexit(uninstall_log_files);
        }
    }
    qInstallMessageHandler(write_record);
}

void uninstall_log_files() {
    qInstallMessageHandler(nullptr);
    Logger& log = logger();
    QMutexLocker lock(&log.mutex);
    write_repeats(log);
    log.has_last = false;
    log.files.clear();
}
