#include "ui/kept_values.h"

#include "base/guarded.h"
#include "base/local_file.h"
#include "glyphs/brush_curve.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

const QString kept_values_file = QStringLiteral("kept_values.ini");

namespace {

constexpr qint64 kept_max_bytes = 16 * 1024;

bool is_number(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value);
}

bool is_pen_lift(const QString& text) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 0 && value <= 30;
}

// A value of the file as one text; nullopt when missing or not a single text.
std::optional<QString> text_of(const QSettings& file, const QString& key, QStringList& problems) {
    QVariant value;
    if (!run_guarded([&] { value = file.value(key); }) ||
        (value.isValid() && value.type() != QVariant::String)) {
        problems << QStringLiteral("%1 cannot be read").arg(key);
        return std::nullopt;
    }
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

} // namespace

KeptValues load_kept_values(QString* problems) {
    KeptValues kept;
    QStringList found;
    const QString file_problem = small_file_problem(kept_values_file, kept_max_bytes);
    if (!file_problem.isEmpty()) {
        if (problems)
            *problems = file_problem;
        return kept;
    }
    QSettings file(kept_values_file, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    const auto take = [&](const QString& key,
                          bool (*sound)(const QString&)) -> std::optional<QString> {
        const std::optional<QString> text = text_of(file, key, found);
        if (text && !sound(*text)) {
            found << QStringLiteral("%1 \"%2\" is not a value it can hold").arg(key, *text);
            return std::nullopt;
        }
        return text;
    };
    kept.down_height = take(QStringLiteral("taught/downHeight"), is_number);
    kept.spacing = take(QStringLiteral("taught/spacing"), is_number);
    kept.pen_lift = take(QStringLiteral("taught/penLift"), is_pen_lift);
    if (const std::optional<QString> ink =
            text_of(file, QStringLiteral("taught/inkStone"), found)) {
        const QStringList xyz = ink->simplified().split(QLatin1Char(' '));
        if (xyz.size() == 3 && std::all_of(xyz.begin(), xyz.end(), is_number))
            kept.ink_stone = xyz;
        else
            found << QStringLiteral("taught/inkStone \"%1\" is not three numbers").arg(*ink);
    }
    // The curve as written here (one quoted text) or by hand (a list).
    QVariant points;
    run_guarded([&] { points = file.value(QStringLiteral("brush/points")); });
    const QStringList entries = points.type() == QVariant::StringList
                                    ? points.toStringList()
                                    : points.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (!entries.isEmpty()) {
        const Parsed<BrushCurve> curve = BrushCurve::from_setting(entries);
        if (curve)
            kept.brush_points = entries;
        else
            found << QStringLiteral("brush/points refused: %1").arg(curve.error());
    }
    // The ink figures, all four or none.
    const std::optional<QString> capacity =
        text_of(file, QStringLiteral("brush/inkCapacity"), found);
    const std::optional<QString> use = text_of(file, QStringLiteral("brush/inkUse"), found);
    const std::optional<QString> dry = text_of(file, QStringLiteral("brush/inkDryBelow"), found);
    QVariant density;
    run_guarded([&] { density = file.value(QStringLiteral("brush/inkDensity")); });
    if (capacity || use || dry || density.isValid()) {
        const InkSetting ink{capacity.value_or(QString()), use.value_or(QString()),
                             density.type() == QVariant::StringList
                                 ? density.toStringList()
                                 : density.toString().split(QLatin1Char(','), Qt::SkipEmptyParts),
                             dry.value_or(QString())};
        const Parsed<std::optional<InkFigures>> figures = ink_figures_from_setting(ink);
        if (figures && *figures)
            kept.ink = ink;
        else
            found << QStringLiteral("brush ink figures refused: %1").arg(figures.error());
    }
    if (problems)
        *problems = found.join(QStringLiteral("; "));
    return kept;
}

QString save_kept_values(const KeptValues& values) {
    const Checked written = write_ini_replacing(kept_values_file, [&](QSettings& file) {
        if (values.down_height)
            file.setValue(QStringLiteral("taught/downHeight"), *values.down_height);
        if (values.spacing)
            file.setValue(QStringLiteral("taught/spacing"), *values.spacing);
        if (values.pen_lift)
            file.setValue(QStringLiteral("taught/penLift"), *values.pen_lift);
        if (values.ink_stone)
            file.setValue(QStringLiteral("taught/inkStone"),
                          values.ink_stone->join(QLatin1Char(' ')));
        // One text, so QSettings writes the commas as they are, not as a list.
        file.setValue(QStringLiteral("brush/points"), values.brush_points.join(QLatin1Char(',')));
        if (values.ink) {
            file.setValue(QStringLiteral("brush/inkCapacity"), values.ink->capacity);
            file.setValue(QStringLiteral("brush/inkUse"), values.ink->use);
            file.setValue(QStringLiteral("brush/inkDensity"),
                          values.ink->density.join(QLatin1Char(',')));
            file.setValue(QStringLiteral("brush/inkDryBelow"), values.ink->dry_below);
        }
    });
    return written.error();
}
