#include "fleet/redis_link.h"

#include <hiredis/hiredis.h>

#include <sys/time.h>

namespace {

timeval to_timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

RedisReply copy_reply(const redisReply* r) {
    RedisReply out;
    switch (r->type) {
    case REDIS_REPLY_STRING:
        out.kind = RedisReply::Kind::text;
        break;
    case REDIS_REPLY_STATUS:
        out.kind = RedisReply::Kind::status;
        break;
    case REDIS_REPLY_ERROR:
        out.kind = RedisReply::Kind::error;
        break;
    case REDIS_REPLY_INTEGER:
        out.kind = RedisReply::Kind::integer;
        out.integer = r->integer;
        return out;
    case REDIS_REPLY_NIL:
        out.kind = RedisReply::Kind::nil;
        return out;
    case REDIS_REPLY_ARRAY:
        out.kind = RedisReply::Kind::array;
        for (size_t i = 0; i < r->elements; ++i)
            out.elements.push_back(copy_reply(r->element[i]));
        return out;
    default:
        out.kind = RedisReply::Kind::error;
        out.text = "unknown reply type";
        return out;
    }
    out.text = QByteArray(r->str, static_cast<int>(r->len));
    return out;
}

} // namespace

QString RedisReply::describe() const {
    switch (kind) {
    case Kind::none:
        return QStringLiteral("no reply");
    case Kind::error:
        return QStringLiteral("error %1").arg(QString::fromUtf8(text.left(200)));
    case Kind::integer:
        return QString::number(integer);
    case Kind::nil:
        return QStringLiteral("nil");
    case Kind::array:
        return QStringLiteral("array of %1").arg(elements.size());
    default:
        return QString::fromUtf8(text.left(200));
    }
}

RedisLink::RedisLink(std::chrono::milliseconds timeout_in) : timeout(timeout_in) {}

RedisLink::~RedisLink() {
    close();
}

void RedisLink::close() {
    if (context)
        redisFree(context);
    context = nullptr;
}

void RedisLink::set_timeout(std::chrono::milliseconds t) {
    timeout = t;
    if (context)
        redisSetTimeout(context, to_timeval(t));
}

QString RedisLink::open(const RedisEndpoint& endpoint) {
    close();
    const QByteArray host = endpoint.host.toUtf8();
    redisContext* c = redisConnectWithTimeout(host.constData(), endpoint.port, to_timeval(timeout));
    if (!c)
        return QStringLiteral("cannot connect to %1:%2").arg(endpoint.host).arg(endpoint.port);
    if (c->err) {
        const QString why = QStringLiteral("cannot connect to %1:%2: %3")
                                .arg(endpoint.host)
                                .arg(endpoint.port)
                                .arg(QString::fromLocal8Bit(c->errstr));
        redisFree(c);
        return why;
    }
    redisSetTimeout(c, to_timeval(timeout));
    context = c;
    if (!endpoint.password.isEmpty()) {
        const RedisReply auth = command({"AUTH", endpoint.password.toUtf8()});
        if (auth.failed()) {
            close();
            // The server's text, never the password.
            return QStringLiteral("the server at %1:%2 refused the password: %3")
                .arg(endpoint.host)
                .arg(endpoint.port)
                .arg(auth.kind == RedisReply::Kind::none ? error : auth.describe());
        }
    }
    const RedisReply ping = command({"PING"});
    if (ping.failed()) {
        close();
        return QStringLiteral("the server at %1:%2 does not answer: %3")
            .arg(endpoint.host)
            .arg(endpoint.port)
            .arg(ping.kind == RedisReply::Kind::none ? error : ping.describe());
    }
    return {};
}

RedisReply RedisLink::command(const QList<QByteArray>& arguments) {
    if (!context) {
        error = QStringLiteral("not connected");
        return {};
    }
    std::vector<const char*> argv;
    std::vector<size_t> lengths;
    for (const QByteArray& a : arguments) {
        argv.push_back(a.constData());
        lengths.push_back(static_cast<size_t>(a.size()));
    }
    auto* reply = static_cast<redisReply*>(
        redisCommandArgv(context, static_cast<int>(argv.size()), argv.data(), lengths.data()));
    if (!reply) {
        error = QString::fromLocal8Bit(context->errstr);
        close();
        return {};
    }
    RedisReply out = copy_reply(reply);
    freeReplyObject(reply);
    return out;
}
