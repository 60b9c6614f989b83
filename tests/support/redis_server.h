#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// A redis-server of the test's own on a free loopback port; what it holds
// is on disk at every write, so it outlives a kill and restart.
class RedisServer {
public:
    // Starts it, with a password when one is given; started() says whether it runs.
    explicit RedisServer(const QString& password = {});
    ~RedisServer();

    bool started() const { return ready; }
    quint16 port() const { return listen_port; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(listen_port); }
    qint64 process_id() const { return process.processId(); }
    // Stops the server (as a crash would: SIGKILL) and waits until it is gone.
    void kill();
    // Starts it again on the same port; false when it did not come up.
    bool restart();

private:
    bool start();

    std::unique_ptr<QTemporaryDir> dir;
    QProcess process;
    QString password;
    quint16 listen_port = 0;
    bool ready = false;
};
