// An order's whole set: laid out, its characters made and chosen as the
// couplet dialog chooses a set, for the orders runner to start.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "ui/couplet_dialog.h"

MainWindow::ChosenOrderSet MainWindow::choose_order_set(const SetRequest& request) {
    ChosenOrderSet out;
    const ChosenSetCheck check = check_set(request);
    if (!check.set) {
        out.refusal = check.refusal;
        return out;
    }
    if (!check.set->texts.thinner.isEmpty())
        log_info(QStringLiteral("an order's set is written with thinner strokes: %1")
                     .arg(check.set->texts.thinner.join(QStringLiteral("、"))));
    for (const std::vector<int>& line : job_lines(check.set->layout)) {
        QString text;
        for (const int index : line) {
            const char32_t c = check.set->layout.characters[static_cast<size_t>(index)].character;
            text += QString::fromUcs4(&c, 1);
        }
        out.lines.push_back(text);
    }
    if (!job_part->choose_set(*check.set)) {
        out.lines.clear();
        out.refusal = QStringLiteral("正在执行任务中");
    }
    return out;
}
