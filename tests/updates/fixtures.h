#pragma once

// Real components for the update tests, started by the tests on free
// loopback ports: a version service stand-in, a listener that never answers,
// the pyftpdlib server, minisign keys and signatures, ZIP archives.

#include "updates/package_claim.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QPair>
#include <QProcess>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>

#include <atomic>
#include <vector>

// The version service on its own thread: answers each request line by its
// keyword (unknown keywords get nothing), keeps connections open, and can
// instead close every connection at once, answer bytes that are not GBK, or
// drip digits for ever; a reply can be sent in pieces with pauses between.
class ServiceFixture : public QThread {
public:
    enum class Mode { answer, close_at_once, not_gbk, drip };

    explicit ServiceFixture(Mode mode = Mode::answer);
    ~ServiceFixture() override;

    // The reply sent for a keyword line; set before the first request.
    void set_reply(const QString& keyword, const QByteArray& reply);
    // Sends every reply in pieces of `bytes`, `pause_ms` apart; set before the first request.
    void send_in_pieces(int bytes, int pause_ms);
    // Starts the thread and waits until it listens.
    void start_listening();
    quint16 port() const { return port_; }
    // Every request line received, in order.
    QStringList requests() const;
    // How many connections were accepted.
    int connections() const { return connections_; }

protected:
    void run() override;

private:
    Mode mode_;
    QHash<QString, QByteArray> replies_;
    int piece_bytes_ = 0;
    int piece_pause_ms_ = 0;
    mutable QMutex mutex_;
    QStringList requests_;
    std::atomic<int> connections_{0};
    std::atomic<quint16> port_{0};
    QSemaphore listening_;
};

// A loopback listener that never accepts: the kernel completes connections
// into its queue, so a client connects and then waits for ever. Once the
// queue is full, a connect gets no answer at all.
class SilentListener {
public:
    explicit SilentListener(int backlog = 16);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    quint16 port() const { return port_; }
    // Fills the accept queue, so that the next connect is never answered.
    void fill_queue();
    // Whether any connection has arrived (accepts it to find out).
    bool was_connected();

private:
    int fd_ = -1;
    quint16 port_ = 0;
    std::vector<int> clients_;
};

// The pyftpdlib server of ftp_server.py, serving `root` for one account.
class FtpServerFixture {
public:
    static QString user() { return QStringLiteral("writer"); }
    static QString password() { return QStringLiteral("S3cret-pw_for-tests"); }

    struct Options {
        bool size_in_ascii = true; // answer SIZE before TYPE I
        QStringList breaks;        // "NAME:BYTES": first retrieval breaks off
        // Hostile servers:
        bool echo_password = false; // every refusal quotes the password sent
        int garble_pass = 0;        // PASS answered by this many letters and the password
        QStringList size_lies;      // "NAME:BYTES": SIZE answers BYTES
        QStringList drips;          // "NAME:SECONDS": one byte of NAME every SECONDS
        double drip_greeting = 0;   // the greeting one byte every this many seconds
        int preliminary = 0;        // preliminary replies before the greeting
    };

    FtpServerFixture(const QString& root, const QString& command_log, const Options& options);
    ~FtpServerFixture();

    // Starts the server and reads its port; false with a reason on failure.
    bool start(QString* error);
    quint16 port() const { return port_; }
    // The server's process id, so that a test can kill it from any thread.
    qint64 process_id() const { return process_.processId(); }
    // The command verbs received since the last clear.
    QStringList commands() const;
    void clear_commands();

private:
    QString root_;
    QString command_log_;
    Options options_;
    QProcess process_;
    quint16 port_ = 0;
};

// A minisign key pair made without a password.
struct MinisignKeys {
    QString public_key_line; // the "RW..." line
    QString public_key_path;
    QString secret_key_path;
};

// Makes a key pair in `directory`.
bool make_minisign_keys(const QString& directory, MinisignKeys* keys, QString* error);
// Signs `file` into `file`.minisig with the real minisign tool, with its
// default trusted comment unless `trusted_comment` is given.
bool minisign_sign(const MinisignKeys& keys, const QString& file, bool legacy, QString* error,
                   const QString& trusted_comment = QString());
// Signs a package as publishers do: the trusted comment
// "file:<file's name> code:<code> kind:<kind>".
bool minisign_sign_package(const MinisignKeys& keys, const QString& file, qint64 code,
                           PackageKind kind, QString* error, bool legacy = false);

// One archive entry: its name exactly as stored and its content; a name
// ending in "/" makes a directory entry. `unix_mode` 0 keeps the default.
struct ZipEntry {
    QString name;
    QByteArray content;
    unsigned unix_mode = 0;
};

// Writes a ZIP archive with the entries stored uncompressed, in order;
// `comment` pads the archive where a test needs an exact size.
bool make_zip(const QString& path, const QVector<ZipEntry>& entries, QString* error,
              const QByteArray& comment = QByteArray());

// Bytes that do not compress: a fixed pseudo-random sequence.
QByteArray random_bytes(int size, quint32 seed);

// Writes settings.ini for the update settings, readable by its owner only
// unless `private_file` is false.
void write_settings(const QString& path, const QString& host, quint16 port, const QString& user,
                    const QString& password, const QString& public_key, bool private_file = true);

// The whole content of a file, or empty.
QByteArray file_bytes(const QString& path);
// Writes a whole file; false on failure.
bool write_file(const QString& path, const QByteArray& bytes);
// Tampering with a signed package: flips the lowest bit of the byte at
// `offset`, or puts `inserted` at the start of the signature's trusted comment.
// False when the file is shorter, has no trusted comment or cannot be written.
bool flip_bit(const QString& path, int offset);
bool forge_trusted_comment(const QString& signature_path, const QByteArray& inserted);

// Gives a signature file made by minisign the trusted comment `comment`,
// bytes as they are (a NUL included), with the global signature made anew by
// the same key: a signature the key's owner could have made.
bool resign_trusted_comment(const MinisignKeys& keys, const QString& signature_path,
                            const QByteArray& comment);

// Writes a ZIP archive of `copies` deflated entries of `content` (named
// `name`, then `name`.1, ...) whose headers each claim `claimed` bytes
// uncompressed, whatever `content` holds: sizes that lie.
bool make_lying_zip(const QString& path, const QString& name, const QByteArray& content,
                    quint32 claimed, QString* error, int copies = 1);

// A fresh, empty directory for the running test function (and data row) below
// `base`/runs; returns its path.
QString fresh_run_directory(const QString& base);
// The files of the working directory besides settings.ini: what a fetch left.
QStringList package_files();
// What was appended to the log file at `path` since it was `mark` bytes long.
QString log_since(const QString& path, qint64 mark);
