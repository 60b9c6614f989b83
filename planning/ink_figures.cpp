#include "planning/ink_figures.h"

#include <algorithm>
#include <cmath>

double InkFigures::density_at(double load) const {
    load = std::clamp(load, 0.0, 1.0);
    if (density.empty())
        return 1;
    if (load <= density.front().load)
        return density.front().density;
    for (size_t k = 1; k < density.size(); ++k) {
        const Point& a = density[k - 1];
        const Point& b = density[k];
        if (load <= b.load)
            return a.density + (b.density - a.density) * (load - a.load) / (b.load - a.load);
    }
    return density.back().density;
}

double InkFigures::after(double load, double area, double* mean_density) const {
    area = std::max(0.0, area * use);
    double laid = 0; // density times area
    const double step = capacity / 1000;
    double left = area;
    while (left > 0) {
        const double a = std::min(left, step);
        const double d = density_at(load);
        laid += d * a;
        load = std::max(0.0, load - a * d / capacity);
        left -= a;
    }
    if (mean_density)
        *mean_density = area > 0 ? laid / area : density_at(load);
    return load;
}

namespace {

std::optional<double> number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace

InkSetting ink_setting_of(const InkFigures& f) {
    InkSetting s;
    s.capacity = QString::number(std::lround(f.capacity));
    s.use = QString::number(f.use, 'g', 4);
    for (const InkFigures::Point& p : f.density)
        s.density << QStringLiteral("%1 %2").arg(p.load, 0, 'g', 3).arg(p.density, 0, 'g', 3);
    s.dry_below = QString::number(f.dry_below, 'g', 3);
    return s;
}

Parsed<std::optional<InkFigures>> ink_figures_from_setting(const InkSetting& s) {
    auto refuse = [](const QString& why) {
        return Parsed<std::optional<InkFigures>>::refused(why);
    };
    QStringList density;
    for (const QString& entry : s.density)
        if (!entry.simplified().isEmpty())
            density << entry.simplified();
    const bool any = !s.capacity.trimmed().isEmpty() || !s.use.trimmed().isEmpty() ||
                     !density.isEmpty() || !s.dry_below.trimmed().isEmpty();
    if (!any)
        return std::optional<InkFigures>();
    if (s.capacity.trimmed().isEmpty() || s.use.trimmed().isEmpty() || density.isEmpty() ||
        s.dry_below.trimmed().isEmpty())
        return refuse(QStringLiteral("inkCapacity、inkUse、inkDensity、inkDryBelow 须同时设置"));
    InkFigures f;
    f.density.clear();
    const std::optional<double> capacity = number(s.capacity);
    if (!capacity || *capacity <= 0)
        return refuse(QStringLiteral("inkCapacity“%1”须为大于0的数").arg(s.capacity));
    f.capacity = *capacity;
    const std::optional<double> use = number(s.use);
    if (!use || *use <= 0)
        return refuse(QStringLiteral("inkUse“%1”须为大于0的数").arg(s.use));
    f.use = *use;
    const std::optional<double> dry = number(s.dry_below);
    if (!dry || *dry < 0 || *dry >= 1)
        return refuse(QStringLiteral("inkDryBelow“%1”须在0与1之间").arg(s.dry_below));
    f.dry_below = *dry;
    for (const QString& entry : density) {
        const QStringList parts = entry.split(QLatin1Char(' '));
        const std::optional<double> load = number(parts.value(0));
        const std::optional<double> d = number(parts.value(1));
        const int n = int(f.density.size()) + 1;
        if (parts.size() != 2 || !load || !d)
            return refuse(
                QStringLiteral("inkDensity第%1点“%2”不是“墨量 浓度”两个数").arg(n).arg(entry));
        if (*load < 0 || *load > 1 || *d < 0 || *d > 1)
            return refuse(
                QStringLiteral("inkDensity第%1点“%2”：墨量与浓度均在0与1之间").arg(n).arg(entry));
        if (!f.density.empty() && (*load <= f.density.back().load || *d < f.density.back().density))
            return refuse(QStringLiteral("inkDensity第%1点“%2”：墨量须逐点增加，浓度不得下降")
                              .arg(n)
                              .arg(entry));
        f.density.push_back({*load, *d});
    }
    if (f.density.size() < 2 || f.density.back().load != 1)
        return refuse(QStringLiteral("inkDensity至少两个点，最后一点的墨量为1（蘸满）"));
    if (f.density.back().density <= 0)
        return refuse(QStringLiteral("inkDensity：蘸满时的浓度须大于0"));
    return std::optional<InkFigures>(f);
}
