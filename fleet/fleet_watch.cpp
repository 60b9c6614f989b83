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

namespace {

// Pads to `columns` terminal columns: CJK characters take two.
QString padded(const QString& text, int columns) {
    int used = 0;
    for (const uint c : text.toUcs4())
        used += (c >= 0x1100 && (c <= 0x115F || (c >= 0x2E80 && c <= 0xA4CF) ||
                                 (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
                                 (c >= 0xFF00 && c <= 0xFF60) || (c >= 0x20000 && c <= 0x3FFFD)))
                    ? 2
                    : 1;
    return text + QString(std::max(0, columns - used), QLatin1Char(' '));
}

} // namespace

QString fleet_table(const FleetView& view) {
    QStringList lines;
    lines << padded(QStringLiteral("机械臂"), 18) + padded(QStringLiteral("状态"), 14) +
                 QStringLiteral("订单");
    for (const ArmStatus& a : view.arms)
        lines << padded(a.name, 18) + padded(describe_activity(a), 14) +
                     QString::fromLatin1(a.order);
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
