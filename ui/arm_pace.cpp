#include "ui/arm_pace.h"

#include "base/guarded.h"
#include "base/local_file.h"
#include "planning/line_estimate.h"

#include <QSettings>

#include <cmath>

const QString arm_pace_file = QStringLiteral("arm_pace.ini");

namespace {

const QString pace_key = QStringLiteral("estimate/armPace");
constexpr qint64 pace_max_bytes = 4 * 1024;

} // namespace

double load_arm_pace() {
    QString problem = small_file_problem(arm_pace_file, pace_max_bytes);
    double pace = 1;
    if (problem.isEmpty()) {
        QSettings file(arm_pace_file, QSettings::IniFormat);
        QVariant value;
        if (!run_guarded([&] { value = file.value(pace_key); })) {
            problem = QStringLiteral("%1 cannot be read").arg(pace_key);
        } else if (value.isValid()) {
            bool ok = false;
            const double kept = value.toString().toDouble(&ok);
            if (ok && std::isfinite(kept) && kept >= least_pace && kept <= most_pace)
                pace = kept;
            else
                problem = QStringLiteral("%1 \"%2\" is no pace from %3 to %4")
                              .arg(pace_key, value.toString())
                              .arg(least_pace)
                              .arg(most_pace);
        }
    }
    if (!problem.isEmpty())
        log_info(QStringLiteral("the arm's pace kept in %1 is not used: %2")
                     .arg(arm_pace_file, problem));
    return pace;
}

void keep_arm_pace(double pace) {
    const Checked kept = write_ini_replacing(arm_pace_file, [&](QSettings& file) {
        file.setValue(pace_key, QString::number(pace, 'g', 6));
    });
    if (!kept)
        log_info(QStringLiteral("the arm's pace could not be kept: %1").arg(kept.error()));
}
