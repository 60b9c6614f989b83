#include "tests/support/redis_server.h"

#include <QDeadlineTimer>
#include <QTcpServer>

namespace {

quint16 free_port() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

RedisServer::RedisServer(const QString& password_in)
    : dir(std::make_unique<QTemporaryDir>()), password(password_in) {
    // A port found free may be taken before the server binds it: try a few.
    for (int attempt = 0; attempt < 5 && !ready; ++attempt) {
        listen_port = free_port();
        ready = listen_port != 0 && start();
    }
}

RedisServer::~RedisServer() {
    kill();
}

bool RedisServer::start() {
    QStringList args{"--port",        QString::number(listen_port),
                     "--bind",        "127.0.0.1",
                     "--save",        "",
                     "--appendonly",  "yes",
                     "--appendfsync", "always",
                     "--dir",         dir->path(),
                     "--daemonize",   "no",
                     "--logfile",     ""};
    if (!password.isEmpty())
        args += {"--requirepass", password};
    process.setProgram(QStringLiteral("redis-server"));
    process.setArguments(args);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(5000))
        return false;
    QByteArray seen;
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired() && process.state() == QProcess::Running) {
        process.waitForReadyRead(100);
        seen += process.readAll();
        if (seen.contains("Ready to accept connections"))
            return true;
    }
    process.kill();
    process.waitForFinished(3000);
    return false;
}

void RedisServer::kill() {
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    ready = false;
}

bool RedisServer::restart() {
    kill();
    ready = start();
    return ready;
}
