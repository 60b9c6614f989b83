#include "installation.h"

#include "updates/version_file.h"

#include <QDir>
#include <QFile>

QString package_name(int code) {
    return QStringLiteral("update_1.0.%1.zip").arg(code - 100);
}

QByteArray version_record(int code) {
    return QStringLiteral("%1*%2*2024-06-0%3*fixes for %1*/software/x64*1.0.%3*4096\r\n")
        .arg(code)
        .arg(package_name(code))
        .arg(code - 100)
        .toUtf8();
}

bool PackageStore::make(QString* error) {
    if (!make_minisign_keys(dir.filePath(QStringLiteral("keys")), &signing_keys, error))
        return false;
    QDir().mkpath(dir.filePath(QStringLiteral("software/x64")));
    for (int code = 101; code <= 103; ++code) {
        const QString path = dir.filePath(QStringLiteral("software/x64/") + package_name(code));
        // Every version replaces program.txt and leaves a file of its own;
        // enough bytes that the transfer takes many blocks.
        const QByteArray version = QByteArray::number(code);
        if (!make_zip(path,
                      {{QStringLiteral("program.txt"), version},
                       {QStringLiteral("notes/%1.txt").arg(code), random_bytes(256 * 1024, code)}},
                      error))
            return false;
        if (!minisign_sign_package(signing_keys, path, code, PackageKind::software, error))
            return false;
    }
    return true;
}

QByteArray software_version_file(int installed, const QString& release_status,
                                 const QString& version_bit) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<version_info>\n"
                                  "    <version version_code=\"%1\"/>\n")
                       .arg(installed);
    if (!version_bit.isEmpty())
        text += QStringLiteral("    <version_bit>%1</version_bit>\n").arg(version_bit);
    text += QStringLiteral("    <release_status>%1</release_status>\n"
                           "    <version_name>update_1.0.%2.zip</version_name>\n"
                           "    <version_date>2024-05-01</version_date>\n"
                           "    <update_info>first release</update_info>\n"
                           "    <update_package_address>/software/x64</update_package_address>\n"
                           "    <version_number>1.0.%2</version_number>\n"
                           "    <package_size>0</package_size>\n</version_info>\n")
                .arg(release_status)
                .arg(installed - 100);
    return text.toUtf8();
}

Installation::Installation(int installed, const QByteArray& version_file)
    : previous_directory(QDir::currentPath()) {
    write_file(dir.filePath(QStringLiteral("version_info/current_version.xml")),
               version_file.isEmpty() ? software_version_file(installed) : version_file);
    const QString controller = program_directory() + QStringLiteral("/Rozovoreziz");
    write_file(controller, QStringLiteral("#!/bin/sh\n{ pwd; echo $#; } >> '%1/starts'\n")
                               .arg(program_directory())
                               .toUtf8());
    QFile::setPermissions(controller, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The window's pictures, as installed.
    for (const char* image : {"logo.png", "download.png"}) {
        const QString name = QStringLiteral("image/") + QLatin1String(image);
        write_file(dir.filePath(name), file_bytes(QStringLiteral(ROZO_SOURCE_DIR "/data/") + name));
    }
    QDir::setCurrent(dir.path());
}

Installation::~Installation() {
    QDir::setCurrent(previous_directory);
}

void Installation::configure(const QString& host, quint16 ftp_port, const PackageStore& store) {
    write_settings(dir.filePath(QStringLiteral("settings.ini")), host, ftp_port,
                   FtpServerFixture::user(), FtpServerFixture::password(),
                   store.keys().public_key_line);
}

int Installation::recorded_code() const {
    return int(VersionFile::load(software_version_path(), VersionFileKind::software)
                   .file.version_code()
                   .value_or(-1));
}

QStringList Installation::controller_starts() const {
    return QString::fromUtf8(file_bytes(program_directory() + QStringLiteral("/starts")))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
