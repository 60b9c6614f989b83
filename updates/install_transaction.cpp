#include "updates/install_transaction.h"

#include "base/guarded.h"
#include "updates/durable_file.h"
#include "updates/file_replace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

QString journal_name() {
    return QStringLiteral("journal");
}

bool present(const QFileInfo& info) {
    return info.exists() || info.isSymLink();
}

class Transaction {
public:
    Transaction(const QString& root, const InstallJournal& journal)
        : root_(root), journal_(journal) {}

    // Creates the directories and moves every file that is not yet in place.
    void roll_forward() const;
    // Takes every move back, newest first: the new file back to the work
    // folder, the old one to its place; then removes the created directories.
    // Gives the first failure, if any.
    StepResult roll_back() const;
    // Removes the journal, then the work folder: the install is over.
    void close() const;

private:
    QString path(const QString& relative) const { return root_ + QLatin1Char('/') + relative; }
    QString backup(const JournalMove& move) const { return path(move.staged) + ".old"; }
    void sync_touched() const;

    QString root_;
    const InstallJournal& journal_;
};

void Transaction::roll_forward() const {
    for (const QString& directory : journal_.directories) {
        const QFileInfo info(path(directory));
        if (info.isSymLink() || (info.exists() && !info.isDir()))
            fail(QStringLiteral("%1 is not a directory").arg(directory));
        if (!info.exists() && !QDir().mkdir(path(directory)))
            fail(QStringLiteral("cannot create the directory %1").arg(directory));
    }
    for (const JournalMove& move : journal_.moves) {
        // A staged file that is gone has been moved into place already.
        if (!present(QFileInfo(path(move.staged))))
            continue;
        const QFileInfo target(path(move.target));
        if (target.isDir() && !target.isSymLink())
            fail(QStringLiteral("%1 is a directory").arg(move.target));
        if (present(target)) {
            // Aside rather than overwritten: a running program may not be
            // replaced on every platform, and a failure must put it back.
            const StepResult aside = replace_file(path(move.target), backup(move));
            if (!aside.ok())
                fail(QStringLiteral("cannot move %1 aside: %2").arg(move.target, aside.message));
        }
        const StepResult placed = replace_file(path(move.staged), path(move.target));
        if (!placed.ok())
            fail(QStringLiteral("cannot move %1 into place: %2").arg(move.target, placed.message));
    }
    sync_touched();
}

StepResult Transaction::roll_back() const {
    StepResult first;
    const auto keep = [&first](const StepResult& result) {
        if (first.ok() && !result.ok())
            first = result;
    };
    for (auto move = journal_.moves.crbegin(); move != journal_.moves.crend(); ++move) {
        if (!present(QFileInfo(path(move->staged))) && present(QFileInfo(path(move->target))))
            keep(replace_file(path(move->target), path(move->staged)));
        if (present(QFileInfo(backup(*move))))
            keep(replace_file(backup(*move), path(move->target)));
    }
    for (auto it = journal_.directories.crbegin(); it != journal_.directories.crend(); ++it)
        QDir().rmdir(path(*it)); // only if empty: never anything that was there before
    sync_touched();
    return first;
}

void Transaction::sync_touched() const {
    QSet<QString> directories{root_, path(install_work_folder())};
    for (const JournalMove& move : journal_.moves)
        directories.insert(QFileInfo(path(move.target)).absolutePath());
    for (const QString& directory : directories) {
        if (QFileInfo(directory).isDir())
            sync_directory(directory); // the moves stand; a flush that fails only weakens them
    }
}

void Transaction::close() const {
    const QString work = path(install_work_folder());
    QFile::remove(work + QLatin1Char('/') + journal_name());
    sync_directory(work);
    // The old copy of a running program cannot be deleted on every platform;
    // the next start removes what stays.
    QDir(work).removeRecursively();
}

// Removes the work folder of an install that never wrote its journal.
void discard_work_folder(const QString& work) {
    const QFileInfo info(work);
    if (info.isSymLink() || (info.exists() && !info.isDir()))
        QFile::remove(work); // a link goes, never its target
    else if (info.exists())
        QDir(work).removeRecursively();
}

Parsed<InstallJournal> read_journal(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Parsed<InstallJournal>::refused(
            QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return parse_journal(file.readAll(), install_work_folder());
}

void remove_partial_downloads(const QString& root) {
    const QFileInfoList parts = QDir(root).entryInfoList({QStringLiteral("*.zip.part")},
                                                         QDir::Files | QDir::System | QDir::Hidden);
    for (const QFileInfo& part : parts) {
        if (QFile::remove(part.absoluteFilePath()))
            log_info(QStringLiteral("removed %1, left by a fetch that was cut short")
                         .arg(part.fileName()));
    }
}

} // namespace

StepResult install_package(const QString& root_path, const InstallRequest& request) {
    const QString root = QDir(root_path).absolutePath();
    const QString work = root + QLatin1Char('/') + install_work_folder();
    const QString journal_path = work + QLatin1Char('/') + journal_name();
    const QString unchanged =
        QStringLiteral("; nothing of %1 was installed, the files already there are unchanged")
            .arg(request.name);
    if (present(QFileInfo(journal_path)))
        return StepResult::failure(StepStatus::local_error,
                                   QStringLiteral("%1 is not installed: an earlier install is "
                                                  "unfinished (%2)")
                                       .arg(request.name, journal_path));
    // What stays (the old copy of a running program, on some platforms) is
    // worked around.
    discard_work_folder(work);
    InstallJournal journal;
    try {
        const QFileInfo folder(work);
        if (folder.isSymLink() || (folder.exists() && !folder.isDir()))
            fail(QStringLiteral("%1 is not a folder of its own").arg(work));
        if (!folder.exists() && !QDir().mkdir(work))
            fail(QStringLiteral("cannot create the folder %1").arg(work));
        journal = stage_install(root, request);
        const StepResult written = write_file_durably(journal_path, encode_journal(journal));
        if (!written.ok())
            fail(written.message);
    } catch (const Failure& failure) {
        discard_work_folder(work);
        return StepResult::failure(StepStatus::local_error, failure.text() + unchanged);
    }
    const Transaction transaction(root, journal);
    try {
        transaction.roll_forward();
    } catch (const Failure& failure) {
        const StepResult back = transaction.roll_back();
        if (!back.ok()) {
            return StepResult::failure(
                StepStatus::local_error,
                QStringLiteral("%1 was installed only in part (%2), and putting the old files "
                               "back failed too: %3; the next start tries again")
                    .arg(request.name, failure.text(), back.message));
        }
        transaction.close();
        return StepResult::failure(StepStatus::local_error, failure.text() + unchanged);
    }
    transaction.close();
    return StepResult::success();
}

Recovery recover_install(const QString& root_path) {
    const QString root = QDir(root_path).absolutePath();
    const QString work = root + QLatin1Char('/') + install_work_folder();
    const QString journal_path = work + QLatin1Char('/') + journal_name();
    Recovery recovery;
    remove_partial_downloads(root);
    const QFileInfo info(work);
    if (!present(info))
        return recovery;
    if (!info.isDir() || info.isSymLink() || !present(QFileInfo(journal_path))) {
        discard_work_folder(work);
        recovery.outcome = RecoveryOutcome::undone;
        log_info(QStringLiteral("an install that was cut short before it moved any file was "
                                "undone: its unpacked files in %1 are removed")
                     .arg(work));
        return recovery;
    }
    const auto failed = [&](const QString& text) {
        recovery.outcome = RecoveryOutcome::failed;
        recovery.result = StepResult::failure(StepStatus::local_error, text);
        log_info(text);
        return recovery;
    };
    const Parsed<InstallJournal> journal = read_journal(journal_path);
    if (!journal)
        return failed(QStringLiteral("an interrupted install cannot be finished or undone, its "
                                     "journal is unreadable: %1; the installation may hold old "
                                     "and new files")
                          .arg(journal.error()));
    const Transaction transaction(root, *journal);
    try {
        transaction.roll_forward();
    } catch (const Failure& failure) {
        const StepResult back = transaction.roll_back();
        if (!back.ok())
            return failed(QStringLiteral("an interrupted install can neither be finished (%1) "
                                         "nor undone (%2); the installation may hold old and new "
                                         "files")
                              .arg(failure.text(), back.message));
        transaction.close();
        recovery.outcome = RecoveryOutcome::undone;
        log_info(QStringLiteral("an interrupted install could not be finished (%1), so it was "
                                "undone: the old files are back")
                     .arg(failure.text()));
        return recovery;
    }
    transaction.close();
    recovery.outcome = RecoveryOutcome::finished;
    log_info(QStringLiteral("an interrupted install was finished: its %1 files are in place")
                 .arg(journal->moves.size()));
    return recovery;
}
