#include "updates/zip_extract.h"

#include "base/guarded.h"
#include "updates/file_replace.h"
#include "updates/zip_names.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QVector>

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

// One file entry, unpacked beside its place and not yet moved there.
struct Unpacked {
    QString entry;
    QString temporary;
    QString target;
    QString backup; // the old file, moved aside while the new ones go in; empty if none
};

// Everything one extraction has put on disk so far, so that a failure can take
// it all back and leave the installation as it was.
class Extraction {
public:
    explicit Extraction(QString root) : root_(std::move(root)) {}
    Extraction(const Extraction&) = delete;
    Extraction& operator=(const Extraction&) = delete;
    ~Extraction() { roll_back(); }

    // Creates the directories below the root one by one, refusing to follow a
    // symbolic link that could lead outside it.
    QString make_directories(const QStringList& components, const QString& entry);
    // Writes the entry's content to a new file beside `target`.
    void unpack(zip_t* archive, zip_uint64_t index, const QString& entry, const QString& target);
    // Moves every unpacked file to its place; on a failure, puts the old files back.
    void move_into_place();

private:
    void roll_back();

    QString root_;
    QStringList created_directories_;
    QVector<Unpacked> files_;
    int moved_ = 0; // files_[0, moved_) are in their places
    bool done_ = false;
};

QString Extraction::make_directories(const QStringList& components, const QString& entry) {
    QString path = root_;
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
        created_directories_ << path;
    }
    return path;
}

// Owner read and write always; execute bits and group/other read as the
// archive's Unix mode gives them, so programs stay runnable. Without a mode,
// a replaced file keeps the old one's permissions.
QFile::Permissions permissions_for(zip_t* archive, zip_uint64_t index, const QString& target) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    const unsigned mode =
        zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
                system == ZIP_OPSYS_UNIX
            ? (attributes >> 16) & 0755
            : 0;
    if (mode == 0) {
        const QFileInfo existing(target);
        if (existing.exists() && !existing.isSymLink())
            return existing.permissions();
        return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser |
               QFile::ReadGroup | QFile::ReadOther;
    }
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
    return permissions;
}

// A short write leaves no error behind: say what it most likely means.
QString write_error(const QFile& file) {
    if (file.error() == QFileDevice::NoError)
        return QStringLiteral("only part of it could be written to %1 (is the disk full?)")
            .arg(file.fileName());
    return file.errorString();
}

void Extraction::unpack(zip_t* archive, zip_uint64_t index, const QString& entry,
                        const QString& target) {
    if (QFileInfo(target).isDir() && !QFileInfo(target).isSymLink())
        fail(QStringLiteral("cannot unpack %1: %2 is a directory").arg(entry, target));
    Entry source(zip_fopen_index(archive, index, 0));
    if (!source) {
        fail(QStringLiteral("cannot unpack %1: %2")
                 .arg(entry, QString::fromUtf8(zip_strerror(archive))));
    }
    const QFileInfo place(target);
    // A short name of its own beside the place, whatever the length of the entry's name.
    QTemporaryFile file(place.absolutePath() + QLatin1String("/.unpack-XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        fail(QStringLiteral("cannot unpack %1: %2").arg(entry, file.errorString()));
    files_.append({entry, file.fileName(), target, QString()});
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
            fail(QStringLiteral("cannot unpack %1: %2").arg(entry, write_error(file)));
    }
    // A full disk may only show when the last bytes go out.
    if (!file.flush())
        fail(QStringLiteral("cannot unpack %1: %2").arg(entry, write_error(file)));
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("cannot unpack %1: %2").arg(entry, write_error(file)));
    file.setPermissions(permissions_for(archive, index, target));
}

void Extraction::move_into_place() {
    for (; moved_ < files_.size(); ++moved_) {
        Unpacked& file = files_[moved_];
        const QFileInfo existing(file.target);
        if (existing.isDir() && !existing.isSymLink())
            fail(
                QStringLiteral("cannot unpack %1: %2 is a directory").arg(file.entry, file.target));
        if (existing.exists() || existing.isSymLink()) {
            // Moved aside rather than overwritten, so a later failure can put it back;
            // a link is moved itself, its target never touched.
            const QString backup = file.temporary + QLatin1String(".old");
            const StepResult aside = replace_file(file.target, backup);
            if (!aside.ok())
                fail(QStringLiteral("cannot unpack %1: cannot replace %2: %3")
                         .arg(file.entry, file.target, aside.message));
            file.backup = backup;
        }
        const StepResult placed = replace_file(file.temporary, file.target);
        if (!placed.ok())
            fail(QStringLiteral("cannot unpack %1: cannot move it to %2: %3")
                     .arg(file.entry, file.target, placed.message));
    }
    done_ = true;
    for (const Unpacked& file : files_) {
        // A running program's old copy cannot be deleted on every platform; it may stay.
        if (!file.backup.isEmpty() && !QFile::remove(file.backup))
            log_info(QStringLiteral("cannot delete %1, the old copy of %2")
                         .arg(file.backup, file.target));
    }
}

void Extraction::roll_back() {
    if (done_)
        return;
    // The one being moved may be half-way: its old file aside, the new one not yet in place.
    for (int i = qMin(moved_, int(files_.size()) - 1); i >= 0; --i) {
        const Unpacked& file = files_[i];
        if (i < moved_ && file.backup.isEmpty())
            QFile::remove(file.target);
        if (file.backup.isEmpty())
            continue;
        const StepResult back = replace_file(file.backup, file.target);
        if (!back.ok())
            log_info(QStringLiteral("cannot put back %1 from %2: %3")
                         .arg(file.target, file.backup, back.message));
    }
    for (int i = moved_; i < files_.size(); ++i)
        QFile::remove(files_[i].temporary);
    for (auto it = created_directories_.crbegin(); it != created_directories_.crend(); ++it)
        QDir().rmdir(*it); // only if empty: never anything that was there before
}

void extract_into(const QString& archive_path, const QString& target_directory) {
    int code = 0;
    Archive archive(zip_open(QFile::encodeName(archive_path).constData(), ZIP_RDONLY, &code));
    if (!archive) {
        fail(QStringLiteral("cannot open %1 as a ZIP archive: %2")
                 .arg(archive_path, open_error_text(code)));
    }
    Extraction extraction(QDir(target_directory).absolutePath());
    try {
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
                extraction.make_directories(target.components, entry);
                continue;
            }
            const QString file_name = target.components.takeLast();
            const QString directory = extraction.make_directories(target.components, entry);
            extraction.unpack(archive.get(), index, entry,
                              directory + QLatin1Char('/') + file_name);
        }
        extraction.move_into_place();
    } catch (const Failure& failure) {
        fail(failure.text() + QStringLiteral("; nothing of %1 was installed, the files already "
                                             "there are unchanged")
                                  .arg(QFileInfo(archive_path).fileName()));
    }
}

} // namespace

StepResult extract_archive(const QString& archive_path, const QString& target_directory) {
    try {
        extract_into(archive_path, target_directory);
    } catch (const Failure& failure) {
        return StepResult::failure(StepStatus::local_error, failure.text());
    }
    return StepResult::success();
}
