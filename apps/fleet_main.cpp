// rozo-fleet: submits orders from a CSV file to the fleet's server and
// watches the arms. The server and its password come from settings.ini's
// [fleet] (or --server and ROZO_FLEET_PASSWORD); the password is never shown.
#include "base/program_start.h"
#include "fleet/fleet_client.h"
#include "fleet/fleet_settings.h"
#include "fleet/fleet_watch.h"
#include "glyphs/glyph_store.h"
#include "glyphs/glyph_texts.h"
#include "orders/order_csv.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>

#include <memory>

namespace {

QTextStream& out() {
    static QTextStream stream(stdout);
    return stream;
}

QTextStream& err() {
    static QTextStream stream(stderr);
    return stream;
}

int submit(FleetClient& client, const QString& file_name) {
    QFile file(file_name);
    if (!file.open(QIODevice::ReadOnly)) {
        err() << "cannot read " << file_name << Qt::endl;
        return 2;
    }
    if (file.size() > order_csv_max_bytes) {
        err() << "CSV 文件太大" << Qt::endl;
        return 2;
    }
    auto texts = std::make_shared<GlyphTexts>();
    TypedCoupletLimits limits;
    limits.has_strokes = [texts](char32_t c) { return texts->has_strokes(c); };
    const CsvImport csv = import_orders_csv(file.readAll(), limits);
    if (!csv.refusal.isEmpty()) {
        err() << csv.refusal << Qt::endl;
        return 2;
    }
    for (const QString& row : csv.refused_rows)
        err() << row << Qt::endl;
    for (const CsvOrder& o : csv.orders) {
        const Parsed<QByteArray> id =
            client.submit(o.upper, o.lower, QDateTime::currentMSecsSinceEpoch(), o.set);
        if (!id) {
            err() << "line " << o.line << " not submitted: " << id.error() << Qt::endl;
            return 1;
        }
        out() << *id << ' ' << o.upper << " / " << o.lower << Qt::endl;
    }
    out() << csv.orders.size() << " orders submitted, " << csv.refused_rows.size()
          << " rows refused" << Qt::endl;
    return csv.refused_rows.isEmpty() ? 0 : 3;
}

int watch(FleetClient& client, bool once, double interval) {
    QSet<QString> seen;
    while (true) {
        if (const Parsed<QStringList> known = client.known_arms())
            for (const QString& name : *known)
                seen.insert(name);
        const Parsed<std::vector<ArmStatus>> arms = client.arms();
        const Parsed<std::pair<long long, long long>> counts = client.counts();
        if (!arms || !counts) {
            err() << "the server did not answer: " << (arms ? counts.error() : arms.error())
                  << Qt::endl;
            return 1;
        }
        if (!once)
            out() << "\x1b[H\x1b[2J" << QDateTime::currentDateTime().toString(Qt::ISODate) << '\n';
        out() << fleet_table(fleet_view(*arms, seen, *counts)) << Qt::flush;
        if (once)
            return 0;
        QThread::msleep(static_cast<unsigned long>(interval * 1000));
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("rozo-fleet"));
    // Relative names are the caller's; the glyph store is the installation's.
    const QString caller = QDir::currentPath();
    const QString not_entered = enter_own_directory();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Submits orders to the fleet and watches its arms.\n"
                       "  rozo-fleet submit ORDERS.csv\n  rozo-fleet watch [--once]"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("submit or watch"));
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("the CSV file to submit"));
    const QCommandLineOption settings_option(
        QStringLiteral("settings"), QStringLiteral("the settings file"), QStringLiteral("file"),
        QStringLiteral("settings.ini"));
    const QCommandLineOption server_option(QStringLiteral("server"),
                                           QStringLiteral("host:port, in place of [fleet] server"),
                                           QStringLiteral("address"));
    const QCommandLineOption once_option(QStringLiteral("once"),
                                         QStringLiteral("watch: show the fleet once"));
    const QCommandLineOption interval_option(QStringLiteral("interval"),
                                             QStringLiteral("watch: seconds between views"),
                                             QStringLiteral("seconds"), QStringLiteral("1"));
    parser.addOptions({settings_option, server_option, once_option, interval_option});
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.isEmpty() || (args[0] != "submit" && args[0] != "watch") ||
        (args[0] == "submit" && args.size() != 2)) {
        parser.showHelp(2);
    }
    if (!not_entered.isEmpty())
        err() << not_entered << Qt::endl;
    FleetSettings settings =
        load_fleet_settings(QDir(caller).absoluteFilePath(parser.value(settings_option)));
    if (parser.isSet(server_option)) {
        const Parsed<RedisEndpoint> e = parse_server(parser.value(server_option));
        if (!e) {
            err() << e.error() << Qt::endl;
            return 2;
        }
        settings.configured = true;
        settings.refusal.clear();
        settings.endpoint.host = e->host;
        settings.endpoint.port = e->port;
    }
    if (!settings.configured) {
        err() << "no fleet server: set [fleet] server=host:port or --server" << Qt::endl;
        return 2;
    }
    if (!settings.refusal.isEmpty() && !settings.refusal.contains("name=")) {
        err() << settings.refusal << Qt::endl;
        return 2;
    }
    if (!settings.password_issue.isEmpty())
        err() << settings.password_issue << Qt::endl;
    if (const QByteArray p = qgetenv("ROZO_FLEET_PASSWORD"); !p.isEmpty())
        settings.endpoint.password = QString::fromUtf8(p);
    RedisLink link;
    if (const QString why = link.open(settings.endpoint); !why.isEmpty()) {
        err() << why << Qt::endl;
        return 1;
    }
    FleetClient client(link, "rozo-fleet");
    if (const QString why = client.ensure_group(); !why.isEmpty()) {
        err() << why << Qt::endl;
        return 1;
    }
    if (args[0] == "submit")
        return submit(client, QDir(caller).absoluteFilePath(args[1]));
    return watch(client, parser.isSet(once_option), parser.value(interval_option).toDouble());
}
