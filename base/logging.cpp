#include "base/logging.h"

#include "base/logging_flood.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

struct LogFile {
    std::unique_ptr<QFile> file;
    qint64 rotate_past_bytes = log_rotation_bytes;
};

struct Logger {
    QMutex mutex;
    std::vector<LogFile> files;
    QElapsedTimer clock;
    FloodSummariser floods;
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

// Renames the file to its older generation (replacing the one before) and
// begins it afresh. Where the rename fails the file is emptied instead, so
// that its bound holds either way.
void rotate(QFile& file) {
    const QString name = file.fileName();
    const QString older = name + QStringLiteral(".1");
    file.close();
    QFile::remove(older);
    const bool renamed = QFile::rename(name, older);
    file.open(QIODevice::WriteOnly | (renamed ? QIODevice::Append : QIODevice::Truncate));
}

// Caller holds the mutex.
void write_entry(Logger& log, const LogEntry& entry) {
    const QByteArray line = format_log_record(entry.when, entry.thread_id, entry.source_file,
                                              entry.line, entry.level, entry.message)
                                .toUtf8() +
                            '\n';
    for (LogFile& target : log.files) {
        QFile& file = *target.file;
        // The size on disk: the other program may append to the same file.
        const qint64 size = file.size();
        if (size > 0 && size + line.size() > target.rotate_past_bytes)
            rotate(file);
        if (!file.isOpen())
            continue;
        file.write(line);
        file.flush();
    }
}

void write_record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The logger runs at INFO: debug output is not recorded.
    if (type == QtDebugMsg)
        return;
    const LogEntry entry{QDateTime::currentDateTime(),
                         reinterpret_cast<quintptr>(QThread::currentThreadId()),
                         base_name(context.file),
                         context.line,
                         level_name(type),
                         message};
    Logger& log = logger();
    QMutexLocker lock(&log.mutex);
    for (const LogEntry& out : log.floods.take(entry, log.clock.elapsed()))
        write_entry(log, out);
}

QString escaped(char32_t code) {
    switch (code) {
    case '\r':
        return QStringLiteral("\\r");
    case '\n':
        return QStringLiteral("\\n");
    case '\t':
        return QStringLiteral("\\t");
    default:
        break;
    }
    const bool ascii = code < 0x80;
    const QString hex =
        QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(ascii ? 2 : 4, '0');
    return (ascii ? QStringLiteral("\\x") : QStringLiteral("\\u")) + hex;
}

// Characters that would break a record's line or make it show other than it reads.
bool needs_escape(char32_t code) {
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return true; // C0 controls (NUL, ESC, ...), DEL, C1 controls (U+0085, ...)
    switch (code) {
    case 0x061C: // Arabic letter mark
    case 0x200E: // left-to-right and right-to-left marks
    case 0x200F:
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0xFEFF: // zero width no-break space
        return true;
    default:
        break;
    }
    // Bidirectional embeddings, overrides and isolates reorder what follows.
    return (code >= 0x202A && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

int utf8_length(char32_t code) {
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

QString more_bytes(qint64 count) {
    return QStringLiteral("\u2026(%1 more bytes)").arg(count);
}

} // namespace

QString escape_log_text(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
            continue;
        }
        // A lone surrogate cannot be written as UTF-8: show its code.
        const char32_t code = c.unicode();
        if (c.isSurrogate() || needs_escape(code))
            out += escaped(code);
        else
            out += c;
    }
    return out;
}

QString bounded_quote(const QString& text, int max_bytes) {
    int kept_chars = 0;
    qint64 kept_bytes = 0, total_bytes = 0;
    for (int i = 0; i < text.size(); ++i) {
        const bool pair =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const int bytes = pair ? 4 : text[i].isSurrogate() ? 3 : utf8_length(text[i].unicode());
        if (total_bytes == kept_bytes && kept_bytes + bytes <= max_bytes) {
            kept_bytes += bytes;
            kept_chars = i + (pair ? 2 : 1);
        }
        total_bytes += bytes;
        if (pair)
            ++i;
    }
    if (total_bytes == kept_bytes)
        return text;
    return text.left(kept_chars) + more_bytes(total_bytes - kept_bytes);
}

QString bounded_quote(const QByteArray& bytes, int max_bytes) {
    if (bytes.size() <= max_bytes)
        return QString::fromUtf8(bytes);
    int cut = std::max(0, max_bytes);
    // Back off to the start of a UTF-8 sequence.
    while (cut > 0 && (static_cast<quint8>(bytes[cut]) & 0xC0) == 0x80)
        --cut;
    return QString::fromUtf8(bytes.left(cut)) + more_bytes(bytes.size() - cut);
}

QString format_log_record(const QDateTime& when, quintptr thread_id, const char* source_file,
                          int line, const QString& level, const QString& message) {
    // Formatted by hand: QDateTime::toString goes through the system locale,
    // which is gone at program exit, when pending summaries are written.
    const QDate date = when.date();
    const QTime time = when.time();
    const QString stamp =
        QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d,%03d", date.year(), date.month(),
                          date.day(), time.hour(), time.minute(), time.second(), time.msec());
    return QStringLiteral("[%1][%2][%3][line: %4][%5] ## %6")
        .arg(stamp)
        .arg(thread_id)
        .arg(QString::fromUtf8(base_name(source_file)))
        .arg(line)
        .arg(level, escape_log_text(message));
}

void install_log_files(const QStringList& file_names, qint64 rotate_past_bytes) {
    Logger& log = logger();
    {
        QMutexLocker lock(&log.mutex);
        if (!log.clock.isValid())
            log.clock.start();
        for (const QString& name : file_names) {
            auto file = std::make_unique<QFile>(name);
            if (file->open(QIODevice::WriteOnly | QIODevice::Append))
                log.files.push_back({std::move(file), rotate_past_bytes});
        }
        // The summaries still pending are written when the program ends.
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
    for (const LogEntry& entry : log.floods.flush(QDateTime::currentDateTime()))
        write_entry(log, entry);
    log.files.clear();
}
