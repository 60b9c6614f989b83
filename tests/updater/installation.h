#pragma once

// A scratch installation for the updater: its working directory with the
// software version file and settings.ini, the signed packages of versions
// 101 to 103 on a real FTP server, and the version service that names them.

#include "tests/updates/fixtures.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The packages every test serves, made and signed once.
class PackageStore {
public:
    // Makes the key pair and the signed packages of versions 101 to 103.
    bool make(QString* error);
    QString root() const { return dir.path(); }
    const MinisignKeys& keys() const { return signing_keys; }

private:
    QTemporaryDir dir;
    MinisignKeys signing_keys;
};

// The version service's record of version `code` (101 is update_1.0.1.zip).
QByteArray version_record(int code);
// The package name of version `code`.
QString package_name(int code);

// A fresh working directory, made current.
class Installation {
public:
    // `installed` goes into version_code; `version_file` replaces the whole file when given.
    explicit Installation(int installed, const QByteArray& version_file = QByteArray());
    ~Installation();

    QString path() const { return dir.path(); }
    // Points settings.ini at the server and the store's key.
    void configure(const QString& host, quint16 ftp_port, const PackageStore& store);
    // The installed code now recorded in the software version file, or -1.
    int recorded_code() const;
    // The directory holding a stand-in controller that records each start.
    QString program_directory() const { return dir.filePath(QStringLiteral("bin")); }
    // Each start of the stand-in: its working directory and argument count.
    QStringList controller_starts() const;

private:
    QTemporaryDir dir;
    QString previous_directory;
};

// The software version file of an installation at `installed`, with
// `release_status` and `version_bit` as given (an empty bit leaves it out).
QByteArray software_version_file(int installed, const QString& release_status = "true",
                                 const QString& version_bit = "64");
