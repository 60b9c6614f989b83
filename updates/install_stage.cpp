#include "updates/install_stage.h"

#include "base/guarded.h"
#include "updates/durable_file.h"
#include "updates/zip_names.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStorageInfo>

#include <zip.h>

#include <algorithm>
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

// Owner read and write always; execute bits and group/other read as the
// archive's Unix mode gives them, so programs stay runnable. Without a mode,
// a replaced file keeps the old one's permissions.
QFile::Permissions permissions_for(zip_t* archive, zip_uint64_t index, const QString& target) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    const unsigned mode =
        archive && zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 &&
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

QString mib(qint64 bytes) {
    return QString::number(double(bytes) / (1024 * 1024), 'f', 1);
}

// One archive entry that writes a file, with the size its header claims.
struct PlannedEntry {
    zip_uint64_t index = 0;
    QString entry;
    EntryPath path;
    qint64 claimed = 0;
};

class Stage {
public:
    Stage(const QString& root, const InstallRequest& request)
        : root_(root), work_(install_work_folder()), request_(request) {}

    InstallJournal run();

private:
    void open_archive();
    QVector<PlannedEntry> plan_entries();
    void check_claims(const QVector<PlannedEntry>& entries) const;
    // Checks the directories above a path and plans those that are missing.
    void plan_directories(const QStringList& components, const QString& entry);
    // Checks the place of a file, gives a new staged file's relative path.
    QString stage_place(const QString& target, const QString& entry);
    void unpack(const PlannedEntry& planned);
    void write_file(const InstallFile& file);
    void add_move(const QString& staged, const QString& target);

    QString root_;
    QString work_;
    const InstallRequest& request_;
    Archive archive_;
    InstallJournal journal_;
    QHash<QString, int> move_of_target_;
    qint64 unpacked_ = 0;
    QString prefix_; // this install's names, apart from what an earlier one left
    int staged_count_ = 0;
};

void Stage::open_archive() {
    int code = 0;
    archive_.reset(zip_open(QFile::encodeName(request_.archive).constData(), ZIP_RDONLY, &code));
    if (!archive_) {
        fail(QStringLiteral("cannot open %1 as a ZIP archive: %2")
                 .arg(request_.name, open_error_text(code)));
    }
}

QVector<PlannedEntry> Stage::plan_entries() {
    QVector<PlannedEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive_.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = zip_uint64_t(i);
        const char* raw_name = zip_get_name(archive_.get(), index, ZIP_FL_ENC_GUESS);
        if (!raw_name) {
            fail(QStringLiteral("cannot read entry %1 of %2: %3")
                     .arg(i)
                     .arg(request_.name, QString::fromUtf8(zip_strerror(archive_.get()))));
        }
        PlannedEntry planned;
        planned.index = index;
        planned.entry = QString::fromUtf8(raw_name);
        planned.path = entry_path(planned.entry);
        if (planned.path.components.isEmpty())
            continue; // nothing but separators, drive and dots: the target itself
        if (planned.path.components.first().compare(work_, Qt::CaseInsensitive) == 0)
            fail(QStringLiteral("cannot unpack %1: it lies in the folder %2, which installs keep "
                                "for themselves")
                     .arg(planned.entry, work_));
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive_.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
            fail(QStringLiteral("cannot read the size of %1: %2")
                     .arg(planned.entry, QString::fromUtf8(zip_strerror(archive_.get()))));
        planned.claimed = stat.size > zip_uint64_t(std::numeric_limits<qint64>::max())
                              ? std::numeric_limits<qint64>::max()
                              : qint64(stat.size);
        entries.append(planned);
    }
    return entries;
}

void Stage::check_claims(const QVector<PlannedEntry>& entries) const {
    qint64 claimed = 0;
    for (const PlannedEntry& planned : entries) {
        claimed = planned.claimed > std::numeric_limits<qint64>::max() - claimed
                      ? std::numeric_limits<qint64>::max()
                      : claimed + planned.claimed;
    }
    if (claimed > request_.max_unpacked_bytes) {
        fail(QStringLiteral("its entries claim %1 bytes (%2 MiB), more than the limit of %3 MiB "
                            "(maxUnpackedMiB)")
                 .arg(claimed)
                 .arg(mib(claimed), mib(request_.max_unpacked_bytes)));
    }
    const QStorageInfo disk(root_);
    const qint64 free = disk.bytesAvailable();
    if (disk.isValid() && free >= 0 && claimed > free) {
        fail(QStringLiteral("its entries claim %1 bytes, more than the %2 bytes free on the disk "
                            "of %3")
                 .arg(claimed)
                 .arg(free)
                 .arg(root_));
    }
}

void Stage::plan_directories(const QStringList& components, const QString& entry) {
    QString relative;
    for (const QString& component : components) {
        relative += (relative.isEmpty() ? QString() : QStringLiteral("/")) + component;
        if (journal_.directories.contains(relative))
            continue;
        const QFileInfo info(root_ + QLatin1Char('/') + relative);
        if (info.isSymLink())
            fail(QStringLiteral("cannot unpack %1: %2 is a symbolic link").arg(entry, relative));
        if (info.exists()) {
            if (!info.isDir())
                fail(
                    QStringLiteral("cannot unpack %1: %2 is not a directory").arg(entry, relative));
            continue;
        }
        journal_.directories << relative;
    }
}

QString Stage::stage_place(const QString& target, const QString& entry) {
    const QFileInfo place(root_ + QLatin1Char('/') + target);
    if (place.isDir() && !place.isSymLink())
        fail(QStringLiteral("cannot unpack %1: %2 is a directory").arg(entry, target));
    return work_ + QLatin1Char('/') + prefix_ + QString::number(staged_count_++);
}

void Stage::add_move(const QString& staged, const QString& target) {
    const auto found = move_of_target_.constFind(target);
    if (found != move_of_target_.constEnd()) {
        // A later entry of the same name wins; the earlier one is never moved.
        QFile::remove(root_ + QLatin1Char('/') + journal_.moves[*found].staged);
        journal_.moves[*found].staged = staged;
        return;
    }
    move_of_target_.insert(target, int(journal_.moves.size()));
    journal_.moves.append({staged, target});
}

void Stage::unpack(const PlannedEntry& planned) {
    QStringList directories = planned.path.components;
    directories.removeLast();
    plan_directories(directories, planned.entry);
    const QString target = planned.path.relative();
    const QString staged = stage_place(target, planned.entry);
    Entry source(zip_fopen_index(archive_.get(), planned.index, 0));
    if (!source) {
        fail(QStringLiteral("cannot unpack %1: %2")
                 .arg(planned.entry, QString::fromUtf8(zip_strerror(archive_.get()))));
    }
    QFile file(root_ + QLatin1Char('/') + staged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail(QStringLiteral("cannot unpack %1: %2").arg(planned.entry, file.errorString()));
    static thread_local QByteArray buffer(1 << 18, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        // Never more than the header claims: one byte past it shows the lie.
        const qint64 room = planned.claimed - written + 1;
        const zip_int64_t got =
            zip_fread(source.get(), buffer.data(), zip_uint64_t(qMin<qint64>(buffer.size(), room)));
        if (got < 0) {
            fail(QStringLiteral("cannot unpack %1: %2")
                     .arg(planned.entry, QString::fromUtf8(zip_file_strerror(source.get()))));
        }
        if (got == 0)
            break;
        written += got;
        unpacked_ += got;
        if (written > planned.claimed || unpacked_ > request_.max_unpacked_bytes) {
            fail(QStringLiteral("cannot unpack %1: it holds more than the %2 bytes its header "
                                "claims; unpacking stopped there")
                     .arg(planned.entry)
                     .arg(planned.claimed));
        }
        if (file.write(buffer.constData(), got) != got)
            fail(QStringLiteral("cannot unpack %1: %2").arg(planned.entry, write_error(file)));
    }
    // A full disk may only show when the last bytes go out.
    if (!file.flush())
        fail(QStringLiteral("cannot unpack %1: %2").arg(planned.entry, write_error(file)));
    file.close();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("cannot unpack %1: %2").arg(planned.entry, write_error(file)));
    file.setPermissions(
        permissions_for(archive_.get(), planned.index, root_ + QLatin1Char('/') + target));
    add_move(staged, target);
}

void Stage::write_file(const InstallFile& install_file) {
    const EntryPath path = entry_path(install_file.relative);
    QStringList directories = path.components;
    directories.removeLast();
    plan_directories(directories, install_file.relative);
    const QString target = path.relative();
    const QString staged = stage_place(target, install_file.relative);
    QFile file(root_ + QLatin1Char('/') + staged);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) ||
        file.write(install_file.content) != install_file.content.size() || !file.flush())
        fail(QStringLiteral("cannot write %1: %2").arg(target, write_error(file)));
    file.close();
    file.setPermissions(permissions_for(nullptr, 0, root_ + QLatin1Char('/') + target));
    add_move(staged, target);
}

InstallJournal Stage::run() {
    // The old copy of a running program may stay from an earlier install
    // where the platform cannot delete it; this install's names never meet it.
    const QStringList present =
        QDir(root_ + QLatin1Char('/') + work_)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (int run = 0;; ++run) {
        prefix_ = QStringLiteral("%1-").arg(run);
        const auto taken = [&](const QString& name) { return name.startsWith(prefix_); };
        if (std::none_of(present.begin(), present.end(), taken))
            break;
    }
    if (!request_.archive.isEmpty()) {
        open_archive();
        const QVector<PlannedEntry> entries = plan_entries();
        check_claims(entries);
        for (const PlannedEntry& planned : entries) {
            if (planned.path.is_directory)
                plan_directories(planned.path.components, planned.entry);
            else
                unpack(planned);
        }
    }
    for (const InstallFile& file : request_.files)
        write_file(file);
    // Every unpacked file on the disk before the journal names it.
    const QString work = root_ + QLatin1Char('/') + work_;
    QStringList staged;
    for (const JournalMove& move : journal_.moves)
        staged << move.staged.mid(work_.size() + 1);
    StepResult synced = sync_files(work, staged);
    if (synced.ok())
        synced = sync_directory(work);
    if (!synced.ok())
        fail(synced.message);
    return journal_;
}

} // namespace

QString install_work_folder() {
    return QStringLiteral(".unpack");
}

InstallJournal stage_install(const QString& root, const InstallRequest& request) {
    Stage stage(QDir(root).absolutePath(), request);
    return stage.run();
}
