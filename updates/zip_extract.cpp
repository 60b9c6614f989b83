#include "updates/zip_extract.h"

#include "base/guarded.h"
#include "updates/zip_names.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <memory>

namespace {

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

QString open_error_text(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// Creates the directories below `root` one by one, refusing to follow a
// symbolic link that could lead outside it.
QString make_directories(const QString& root, const QStringList& components, const QString& entry) {
    QString path = root;
    for (const QString& component : components) {
        path += QLatin1Char('/') + component;
        const QFileInfo info(path);
        if (info.isSymLink())
            fail(QStringLiteral("cannot unpack %1: %2 is a symbolic link").arg(entry, path));
        if (info.exists()) {
            if (!info.isDir())
                fail(QStringLiteral("cannot unpack %1: %2 is not a directory").arg(entry, path));
            continue;
        }
        if (!QDir().mkdir(path))
            fail(QStringLiteral("cannot unpack %1: cannot create the directory %2")
                     .arg(entry, path));
    }
    return path;
}

// Owner read and write always; execute bits and group/other read as the
// archive's Unix mode gives them, so programs stay runnable.
void apply_mode(zip_t* archive, zip_uint64_t index, QSaveFile& file) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0 ||
        system != ZIP_OPSYS_UNIX)
        return;
    const unsigned mode = (attributes >> 16) & 0755;
    if (mode == 0)
        return;
    QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (mode & 0100)
        permissions |= QFile::ExeOwner | QFile::ExeUser;
    if (mode & 0040)
        permissions |= QFile::ReadGroup;
    if (mode & 0010)
        permissions |= QFile::ExeGroup;
    if (mode & 0004)
        permissions |= QFile::ReadOther;
    if (mode & 0001)
        permissions |= QFile::ExeOther;
    file.setPermissions(permissions);
}

void write_entry(zip_t* archive, zip_uint64_t index, const QString& entry, const QString& path) {
    const QFileInfo existing(path);
    if (existing.isSymLink()) {
        // Replace the link itself; writing through it could leave the target directory.
        if (!QFile::remove(path))
            fail(QStringLiteral("cannot unpack %1: cannot replace the link %2").arg(entry, path));
    } else if (existing.isDir()) {
        fail(QStringLiteral("cannot unpack %1: %2 is a directory").arg(entry, path));
    }
    Entry source(zip_fopen_index(archive, index, 0));
    if (!source) {
        fail(QStringLiteral("cannot unpack %1: %2")
                 .arg(entry, QString::fromUtf8(zip_strerror(archive))));
    }
    // Written beside the old file and renamed over it: a running program can be replaced.
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot unpack %1: %2").arg(entry, file.errorString()));
    static thread_local QByteArray buffer(1 << 18, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (got < 0) {
            fail(QStringLiteral("cannot unpack %1: %2")
                     .arg(entry, QString::fromUtf8(zip_file_strerror(source.get()))));
        }
        if (got == 0)
            break;
        if (file.write(buffer.constData(), got) != got)
            fail(QStringLiteral("cannot unpack %1: %2").arg(entry, file.errorString()));
    }
    apply_mode(archive, index, file);
    if (!file.commit())
        fail(QStringLiteral("cannot unpack %1: %2").arg(entry, file.errorString()));
}

} // namespace

void extract_archive(const QString& archive_path, const QString& target_directory) {
    int code = 0;
    Archive archive(zip_open(QFile::encodeName(archive_path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        fail(QStringLiteral("cannot open %1 as a ZIP archive: %2")
                 .arg(archive_path, open_error_text(code)));
    }
    const QString root = QDir(target_directory).absolutePath();
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const char* raw_name = zip_get_name(archive.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw_name) {
            fail(QStringLiteral("cannot read entry %1 of %2: %3")
                     .arg(i)
                     .arg(archive_path, QString::fromUtf8(zip_strerror(archive.get()))));
        }
        const QString entry = QString::fromUtf8(raw_name);
        EntryPath target = entry_path(entry);
        if (target.components.isEmpty())
            continue; // nothing but separators, drive and dots: the target itself
        if (target.is_directory) {
            make_directories(root, target.components, entry);
            continue;
        }
        const QString file_name = target.components.takeLast();
        const QString directory = make_directories(root, target.components, entry);
        write_entry(archive.get(), index, entry, directory + QLatin1Char('/') + file_name);
    }
}
