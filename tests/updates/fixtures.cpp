#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <sodium.h>
#include <zip.h>

// --- ServiceFixture ---------------------------------------------------------

ServiceFixture::ServiceFixture(Mode mode) : mode_(mode) {}

ServiceFixture::~ServiceFixture() {
    quit();
    wait();
}

void ServiceFixture::set_reply(const QString& keyword, const QByteArray& reply) {
    replies_.insert(keyword, reply);
}

void ServiceFixture::send_in_pieces(int bytes, int pause_ms) {
    piece_bytes_ = bytes;
    piece_pause_ms_ = pause_ms;
}

void ServiceFixture::start_listening() {
    start();
    listening_.acquire();
}

QStringList ServiceFixture::requests() const {
    QMutexLocker lock(&mutex_);
    return requests_;
}

void ServiceFixture::run() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    port_ = server.serverPort();
    QObject::connect(&server, &QTcpServer::newConnection, [this, &server] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++connections_;
            if (mode_ == Mode::close_at_once) {
                socket->disconnectFromHost();
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine()).chopped(1);
                    {
                        QMutexLocker lock(&mutex_);
                        requests_ << line;
                    }
                    if (mode_ == Mode::not_gbk) {
                        socket->write("105*\xff\xfe\xff*x");
                    } else if (mode_ == Mode::drip) {
                        auto* drip = new QTimer(socket);
                        QObject::connect(drip, &QTimer::timeout, socket, [socket] {
                            socket->write("1");
                            socket->flush();
                        });
                        drip->start(100);
                    } else if (replies_.contains(line) && piece_bytes_ > 0) {
                        const QByteArray reply = replies_.value(line);
                        for (int at = 0; at < reply.size(); at += piece_bytes_) {
                            const QByteArray piece = reply.mid(at, piece_bytes_);
                            QTimer::singleShot(at / piece_bytes_ * piece_pause_ms_, socket,
                                               [socket, piece] {
                                                   socket->write(piece);
                                                   socket->flush();
                                               });
                        }
                    } else if (replies_.contains(line)) {
                        socket->write(replies_.value(line));
                    }
                    socket->flush();
                }
            });
        }
    });
    listening_.release();
    exec();
}

// --- SilentListener -----------------------------------------------------------

SilentListener::SilentListener(int backlog) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, backlog);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

SilentListener::~SilentListener() {
    for (int client : clients_)
        ::close(client);
    ::close(fd_);
}

void SilentListener::fill_queue() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    // Connect until one connect is left unanswered: then the queue is full.
    for (int i = 0; i < 64; ++i) {
        const int client = ::socket(AF_INET, SOCK_STREAM, 0);
        ::fcntl(client, F_SETFL, O_NONBLOCK);
        clients_.push_back(client);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        pollfd waiting{client, POLLOUT, 0};
        if (::poll(&waiting, 1, 500) == 0)
            return;
    }
}

bool SilentListener::was_connected() {
    ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    const int accepted = ::accept(fd_, nullptr, nullptr);
    if (accepted < 0)
        return false;
    clients_.push_back(accepted);
    return true;
}

// --- FtpServerFixture ----------------------------------------------------------

FtpServerFixture::FtpServerFixture(const QString& root, const QString& command_log,
                                   const Options& options)
    : root_(root), command_log_(command_log), options_(options) {}

FtpServerFixture::~FtpServerFixture() {
    if (process_.state() == QProcess::NotRunning)
        return;
    process_.closeWriteChannel(); // the server ends when its stdin closes
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished(3000);
    }
}

bool FtpServerFixture::start(QString* error) {
    QStringList arguments = {QStringLiteral(ROZO_SOURCE_DIR "/tests/updates/ftp_server.py"),
                             QStringLiteral("--root"), root_, QStringLiteral("--user"), user(),
                             QStringLiteral("--commands"), command_log_,
                             // A PASV reply that names another address: the client must ignore it.
                             QStringLiteral("--masquerade"), QStringLiteral("127.0.0.2"),
                             QStringLiteral("--time-limit"), QStringLiteral("600")};
    if (options_.size_in_ascii)
        arguments << QStringLiteral("--size-in-ascii");
    for (const QString& break_rule : options_.breaks)
        arguments << QStringLiteral("--break") << break_rule;
    if (options_.echo_password)
        arguments << QStringLiteral("--echo-password");
    if (options_.garble_pass > 0)
        arguments << QStringLiteral("--garble-pass") << QString::number(options_.garble_pass);
    for (const QString& lie : options_.size_lies)
        arguments << QStringLiteral("--size-lie") << lie;
    for (const QString& drip : options_.drips)
        arguments << QStringLiteral("--drip") << drip;
    if (options_.drip_greeting > 0)
        arguments << QStringLiteral("--drip-greeting") << QString::number(options_.drip_greeting);
    if (options_.preliminary > 0)
        arguments << QStringLiteral("--preliminary") << QString::number(options_.preliminary);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("FTP_TEST_PASSWORD"), password());
    process_.setProcessEnvironment(environment);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Debian's pyftpdlib serves the system interpreter, whatever python3 PATH finds.
    process_.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("cannot start the FTP server: ") + process_.errorString();
        return false;
    }
    while (!process_.canReadLine()) {
        if (!process_.waitForReadyRead(10000)) {
            *error = QStringLiteral("the FTP server printed no port");
            return false;
        }
    }
    port_ = quint16(process_.readLine().trimmed().toUInt());
    if (port_ == 0) {
        *error = QStringLiteral("the FTP server printed no port");
        return false;
    }
    return true;
}

QStringList FtpServerFixture::commands() const {
    return QString::fromLatin1(file_bytes(command_log_))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void FtpServerFixture::clear_commands() {
    QFile::remove(command_log_);
}

// --- minisign -----------------------------------------------------------------

namespace {

bool run_minisign(const QStringList& arguments, QString* error) {
    QProcess process;
    process.start(QStringLiteral("minisign"), arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        *error = QStringLiteral("minisign %1 failed: %2%3")
                     .arg(arguments.join(QLatin1Char(' ')), process.errorString(),
                          QString::fromLocal8Bit(process.readAllStandardError()));
        return false;
    }
    return true;
}

} // namespace

bool make_minisign_keys(const QString& directory, MinisignKeys* keys, QString* error) {
    QDir().mkpath(directory);
    keys->public_key_path = directory + QStringLiteral("/minisign.pub");
    keys->secret_key_path = directory + QStringLiteral("/minisign.key");
    if (!run_minisign({QStringLiteral("-G"), QStringLiteral("-f"), QStringLiteral("-W"),
                       QStringLiteral("-p"), keys->public_key_path, QStringLiteral("-s"),
                       keys->secret_key_path},
                      error))
        return false;
    const QList<QByteArray> lines = file_bytes(keys->public_key_path).split('\n');
    if (lines.size() < 2) {
        *error = QStringLiteral("minisign wrote no public key");
        return false;
    }
    keys->public_key_line = QString::fromLatin1(lines[1].trimmed());
    return true;
}

bool minisign_sign(const MinisignKeys& keys, const QString& file, bool legacy, QString* error,
                   const QString& trusted_comment) {
    QStringList arguments = {QStringLiteral("-S"), QStringLiteral("-s"), keys.secret_key_path,
                             QStringLiteral("-m"), file};
    if (legacy)
        arguments << QStringLiteral("-l");
    if (!trusted_comment.isEmpty())
        arguments << QStringLiteral("-t") << trusted_comment;
    return run_minisign(arguments, error);
}

bool minisign_sign_package(const MinisignKeys& keys, const QString& file, qint64 code,
                           PackageKind kind, QString* error, bool legacy) {
    return minisign_sign(keys, file, legacy, error,
                         trusted_comment_for({QFileInfo(file).fileName(), code, kind}));
}

// --- archives and files ----------------------------------------------------------

bool make_zip(const QString& path, const QVector<ZipEntry>& entries, QString* error,
              const QByteArray& comment) {
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        *error = QStringLiteral("zip_open failed with %1").arg(code);
        return false;
    }
    bool ok = true;
    for (const ZipEntry& entry : entries) {
        const QByteArray name = entry.name.toUtf8();
        zip_int64_t index = -1;
        if (name.endsWith('/')) {
            index = zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8);
        } else {
            // libzip reads the buffer at zip_close; the entries outlive it.
            zip_source_t* source = zip_source_buffer(archive, entry.content.constData(),
                                                     zip_uint64_t(entry.content.size()), 0);
            index = zip_file_add(archive, name.constData(), source,
                                 ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
            if (index < 0)
                zip_source_free(source);
            else
                zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
        if (index < 0) {
            ok = false;
            break;
        }
        if (entry.unix_mode != 0) {
            zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                             (0100000u | entry.unix_mode) << 16);
        }
    }
    if (ok && !comment.isEmpty())
        ok = zip_set_archive_comment(archive, comment.constData(), zip_uint16_t(comment.size())) ==
             0;
    if (!ok) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    if (zip_close(archive) != 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    return true;
}

QByteArray random_bytes(int size, quint32 seed) {
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(generator.generate() & 0xFF);
    return bytes;
}

void write_settings(const QString& path, const QString& host, quint16 port, const QString& user,
                    const QString& password, const QString& public_key, bool private_file) {
    const QString text = QStringLiteral("[update]\nhostIp=%1\nhostPort=%2\nftpUserName=%3\n"
                                        "ftpPassward=%4\npackagePublicKey=%5\n")
                             .arg(host)
                             .arg(port)
                             .arg(user, password, public_key);
    write_file(path, text.toUtf8());
    QFile::setPermissions(path, private_file ? QFile::ReadOwner | QFile::WriteOwner
                                             : QFile::ReadOwner | QFile::WriteOwner |
                                                   QFile::ReadGroup | QFile::ReadOther);
}

QByteArray file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

bool write_file(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}

bool flip_bit(const QString& path, int offset) {
    QByteArray bytes = file_bytes(path);
    if (offset < 0 || offset >= bytes.size())
        return false;
    bytes[offset] = char(bytes[offset] ^ 1);
    return write_file(path, bytes);
}

bool forge_trusted_comment(const QString& signature_path, const QByteArray& inserted) {
    // At a line's start: the untrusted comment's label ends with the same words.
    const QByteArray label = "\ntrusted comment: ";
    QByteArray signature = file_bytes(signature_path);
    const int at = signature.indexOf(label);
    if (at < 0)
        return false;
    signature.insert(at + label.size(), inserted);
    return write_file(signature_path, signature);
}

bool resign_trusted_comment(const MinisignKeys& keys, const QString& signature_path,
                            const QByteArray& comment) {
    // A key made with -W is stored unencrypted: algorithm, KDF and checksum
    // names (2 bytes each), salt (32), two KDF limits (8 each), key id (8),
    // then the 64-byte Ed25519 secret key.
    const QList<QByteArray> key_lines = file_bytes(keys.secret_key_path).split('\n');
    const QByteArray secret = key_lines.size() > 1 ? QByteArray::fromBase64(key_lines[1]) : "";
    constexpr int secret_at = 2 + 2 + 2 + 32 + 8 + 8 + 8;
    QList<QByteArray> lines = file_bytes(signature_path).split('\n');
    if (secret.size() < secret_at + 64 || secret.mid(2, 2) != QByteArray(2, '\0') ||
        lines.size() < 4 || sodium_init() < 0)
        return false;
    const QByteArray signature = QByteArray::fromBase64(lines[1]).mid(10);
    const QByteArray signed_part = signature + comment;
    unsigned char global[crypto_sign_BYTES];
    crypto_sign_detached(global, nullptr,
                         reinterpret_cast<const unsigned char*>(signed_part.constData()),
                         zip_uint64_t(signed_part.size()),
                         reinterpret_cast<const unsigned char*>(secret.constData() + secret_at));
    lines[2] = "trusted comment: " + comment;
    lines[3] = QByteArray(reinterpret_cast<const char*>(global), crypto_sign_BYTES).toBase64();
    return write_file(signature_path, lines.join('\n'));
}

bool make_lying_zip(const QString& path, const QString& name, const QByteArray& content,
                    quint32 claimed, QString* error, int copies) {
    int code = 0;
    zip_t* archive =
        zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) {
        *error = QStringLiteral("zip_open failed with %1").arg(code);
        return false;
    }
    bool added = true;
    for (int copy = 0; copy < copies && added; ++copy) {
        const QString entry = copy == 0 ? name : QStringLiteral("%1.%2").arg(name).arg(copy);
        zip_source_t* source =
            zip_source_buffer(archive, content.constData(), zip_uint64_t(content.size()), 0);
        const zip_int64_t index = zip_file_add(archive, entry.toUtf8().constData(), source, 0);
        added = index >= 0 &&
                zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 9) == 0;
    }
    if (!added || zip_close(archive) != 0) {
        *error = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }
    // The uncompressed size in every local header (offset 22) and central
    // directory entry (offset 24); the deflated content holds no signature.
    QByteArray bytes = file_bytes(path);
    int patched = 0;
    for (const auto& [signature, offset] :
         {std::pair<QByteArray, int>{QByteArray("PK\x03\x04", 4), 22},
          std::pair<QByteArray, int>{QByteArray("PK\x01\x02", 4), 24}}) {
        for (int at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 4)) {
            for (int i = 0; i < 4; ++i)
                bytes[at + offset + i] = char((claimed >> (8 * i)) & 0xFF);
            ++patched;
        }
    }
    if (patched != 2 * copies) {
        *error = QStringLiteral("the archive has no headers where expected");
        return false;
    }
    return write_file(path, bytes);
}

QString fresh_run_directory(const QString& base) {
    QString name = QString::fromLatin1(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += '_' + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    const QString run = base + "/runs/" + name;
    QDir(run).removeRecursively();
    QDir().mkpath(run);
    return run;
}

QStringList package_files() {
    QStringList files = QDir().entryList(QDir::Files | QDir::Hidden | QDir::System);
    files.removeAll(QStringLiteral("settings.ini"));
    return files;
}

QString log_since(const QString& path, qint64 mark) {
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(mark))
        return QString();
    return QString::fromUtf8(log.readAll());
}
