#include "fleet/fleet_watch.h"

#include <QStringList>

#include <algorithm>

FleetView fleet_view(const std::vector<ArmStatus>& live, QSet<QString>& seen,
                     std::pair<long long, long long> counts) {
    FleetView view;
    view.arms = live;
    for (const ArmStatus& a : live)
        seen.insert(a.name);
    for (const QString& name : seen) {
        const bool present = std::any_of(live.begin(), live.end(),
                                         [&](const ArmStatus& a) { return a.name == name; });
        if (!present) {
            ArmStatus offline;
            offline.name = name;
            offline.activity = ArmStatus::Activity::offline;
            view.arms.push_back(offline);
        }
    }
    std::sort(view.arms.begin(), view.arms.end(),
              [](const ArmStatus& a, const ArmStatus& b) { return a.name < b.name; });
    view.in_stream = counts.first;
    view.pending = counts.second;
    return view;
}

QString fleet_table(const FleetView& view) {
    QStringList lines;
    lines << QStringLiteral("%1  %2  %3")
                 .arg(QStringLiteral("机械臂"), -16)
                 .arg(QStringLiteral("状态"), -12)
                 .arg(QStringLiteral("订单"));
    for (const ArmStatus& a : view.arms)
        lines << QStringLiteral("%1  %2  %3")
                     .arg(a.name, -16)
                     .arg(describe_activity(a), -12)
                     .arg(QString::fromLatin1(a.order));
    int writing = 0;
    int offline = 0;
    for (const ArmStatus& a : view.arms) {
        writing += a.activity == ArmStatus::Activity::writing;
        offline += a.activity == ArmStatus::Activity::offline;
    }
    lines << QStringLiteral("%1 arms (%2 writing, %3 offline); %4 orders in the stream, %5 in hand")
                 .arg(view.arms.size())
                 .arg(writing)
                 .arg(offline)
                 .arg(view.in_stream)
                 .arg(view.pending);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
