#include "orders/journal_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString os_error(const char* what, const QString& path) {
    return QStringLiteral("%1 %2: %3")
        .arg(QString::fromLatin1(what), path, QString::fromLocal8Bit(std::strerror(errno)));
}

QString write_flushed(const QString& path, const QByteArray& bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return os_error("cannot create", path);
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const QString why = os_error("cannot write", path);
            ::close(fd);
            return why;
        }
        done += n;
    }
    if (::fsync(fd) != 0) {
        const QString why = os_error("cannot flush", path);
        ::close(fd);
        return why;
    }
    if (::close(fd) != 0)
        return os_error("cannot close", path);
    return {};
}

QString flush_folder(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return os_error("cannot open", folder);
    const bool flushed = ::fsync(fd) == 0;
    const QString why = flushed ? QString() : os_error("cannot flush", folder);
    ::close(fd);
    return why;
}

bool rename_file(const QString& from, const QString& to) {
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

QString save_journal_file(const QString& path, const OrdersState& state) {
    const QString temp = path + QStringLiteral(".tmp");
    if (QString why = write_flushed(temp, encode_journal(state)); !why.isEmpty())
        return why;
    if (QFileInfo::exists(path) && !rename_file(path, path + QStringLiteral(".1")))
        return os_error("cannot keep the previous copy of", path);
    if (!rename_file(temp, path))
        return os_error("cannot rename the new copy to", path);
    return flush_folder(path);
}

JournalLoad load_journal_file(const QString& path) {
    JournalLoad load;
    bool any = false;
    for (const QString& candidate :
         {path, path + QStringLiteral(".tmp"), path + QStringLiteral(".1")}) {
        QFile file(candidate);
        if (!file.exists())
            continue;
        any = true;
        if (!file.open(QIODevice::ReadOnly)) {
            load.issues << QStringLiteral("%1: cannot be read").arg(candidate);
            continue;
        }
        const Parsed<OrdersState> parsed = decode_journal(file.readAll());
        if (!parsed) {
            load.issues << QStringLiteral("%1: %2").arg(candidate, parsed.error());
            continue;
        }
        if (load.from.isEmpty() || parsed->sequence > load.state.sequence) {
            load.state = *parsed;
            load.from = candidate;
        }
    }
    if (any && load.from.isEmpty() && QFileInfo::exists(path)) {
        const QString kept = path + QStringLiteral(".damaged");
        QFile::remove(kept);
        QFile::copy(path, kept);
        load.issues << QStringLiteral("no whole copy; the damaged one is kept as %1").arg(kept);
    }
    return load;
}
