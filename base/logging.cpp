#include "base/logging.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QThread>

#include <memory>
#include <vector>

namespace {

struct Logger {
    QMutex mutex;
    std::vector<std::unique_ptr<QFile>> files;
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

void write_record(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    // The logger runs at INFO: debug output is not recorded.
    if (type == QtDebugMsg)
        return;
    const QByteArray line =
        format_log_record(QDateTime::currentDateTime(),
                          reinterpret_cast<quintptr>(QThread::currentThreadId()), context.file,
                          context.line, level_name(type), message)
            .toUtf8() +
        '\n';
    Logger& log = logger();
    QMutexLocker lock(&log.mutex);
    for (auto& file : log.files) {
        file->write(line);
        file->flush();
    }
}

} // namespace

QString format_log_record(const QDateTime& when, quintptr thread_id, const char* source_file,
                          int line, const QString& level, const QString& message) {
    return QStringLiteral("[%1][%2][%3][line: %4][%5] ## %6")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss,zzz")))
        .arg(thread_id)
        .arg(QString::fromUtf8(base_name(source_file)))
        .arg(line)
        .arg(level, message);
}

void install_log_files(const QStringList& file_names) {
    Logger& log = logger();
    {
        QMutexLocker lock(&log.mutex);
        for (const QString& name : file_names) {
            auto file = std::make_unique<QFile>(name);
            if (file->open(QIODevice::WriteOnly | QIODevice::Append))
                log.files.push_back(std::move(file));
        }
    }
    qInstallMessageHandler(write_record);
}

void uninstall_log_files() {
    qInstallMessageHandler(nullptr);
    Logger& log = logger();
    QMutexLocker lock(&log.mutex);
    log.files.clear();
}
