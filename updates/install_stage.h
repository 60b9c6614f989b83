#pragma once

#include "updates/install_journal.h"

#include <QByteArray>
#include <QString>
#include <QVector>

// A file an install writes besides the archive's entries (the version file
// that records the installed version, say): its path relative to the
// installation and its whole content. It takes the place of an archive entry
// of the same path.
struct InstallFile {
    QString relative;
    QByteArray content;
};

// What one install puts into the installation.
struct InstallRequest {
    QString archive;               // a ZIP archive; empty for none
    QString name;                  // how messages name the package
    qint64 max_unpacked_bytes = 0; // the most all entries may hold together
    QVector<InstallFile> files;    // written with the archive's entries
};

// The folder below the installation where an install keeps its work: the
// unpacked files, the old files moved aside and the journal.
QString install_work_folder(); // ".unpack"

// Unpacks every entry of the request's archive, and its files, into the work
// folder (which must exist; what an earlier install left there stays apart)
// and gives the journal that puts them in place; the installation itself is
// not changed. Entries are named by entry_path(); an entry in the work
// folder, below a symbolic link or a file, or onto a directory is refused.
// Before anything is written, an archive whose entries claim more than the
// bound or than the disk's free space is refused; while unpacking, an entry
// that holds more than it claims is refused at once. The unpacked files are
// flushed to the disk. Leaves by fail() with the reason.
InstallJournal stage_install(const QString& root, const InstallRequest& request);
