#pragma once

// One connection to a Redis server over hiredis, blocking, with a time-out on
// every command. Not thread-safe: one thread uses one link.

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <vector>

struct redisContext;

// A server reply, copied out of hiredis.
struct RedisReply {
    enum class Kind { none, text, status, error, integer, nil, array };
    Kind kind = Kind::none; // none: no reply (the link failed)
    QByteArray text;        // text, status and error replies
    long long integer = 0;
    std::vector<RedisReply> elements;

    bool failed() const { return kind == Kind::none || kind == Kind::error; }
    // The reply as a short text for a log record.
    QString describe() const;
};

struct RedisEndpoint {
    QString host;
    quint16 port = 6379;
    QString password; // empty: no AUTH
};

class RedisLink {
public:
    explicit RedisLink(std::chrono::milliseconds timeout = std::chrono::seconds(5));
    ~RedisLink();
    RedisLink(const RedisLink&) = delete;
    RedisLink& operator=(const RedisLink&) = delete;

    // Connects and, with a password, authenticates; empty when done,
    // otherwise why not (the password itself is never part of the text).
    QString open(const RedisEndpoint& endpoint);
    bool is_open() const { return context != nullptr; }
    void close();

    // Sends one command and reads its reply; a failed link is closed and gives
    // a reply of kind none.
    RedisReply command(const QList<QByteArray>& arguments);
    // Why the last command had no reply.
    QString last_error() const { return error; }
    // The time-out of the next commands (a blocking read waits longer).
    void set_timeout(std::chrono::milliseconds timeout);

private:
    redisContext* context = nullptr;
    std::chrono::milliseconds timeout;
    QString error;
};
