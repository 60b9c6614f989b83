#include "ui/writing_view.h"

#include "ui/line_preview.h"

#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Minutes and seconds, rounded up so that the last second shows until the end.
QString clock_text(double seconds) {
    const int whole = static_cast<int>(std::ceil(std::max(0.0, seconds)));
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void WorkingClock::start() {
    wall.start();
    paused_ms = 0;
    paused_ = false;
}

void WorkingClock::set_paused(bool paused) {
    if (!wall.isValid() || paused == paused_)
        return;
    if (paused)
        paused_at = wall.elapsed();
    else
        paused_ms += wall.elapsed() - paused_at;
    paused_ = paused;
}

double WorkingClock::seconds() const {
    if (!wall.isValid())
        return 0;
    const qint64 now = paused_ ? paused_at : wall.elapsed();
    return (now - paused_ms) / 1000.0;
}

WritingView::WritingView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("writing_view"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 4);
    layout->setSpacing(2);
    preview_ = new LinePreview(this);
    layout->addWidget(preview_, 1);
    label = new QLabel(this);
    label->setObjectName(QStringLiteral("writing_progress"));
    label->setAlignment(Qt::AlignCenter);
    label->setFont(QFont(QStringLiteral("黑体"), 11));
    label->setStyleSheet(
        QStringLiteral("background-color: rgb(103, 128, 158); color: rgb(255, 255, 255);"));
    label->setMinimumHeight(44);
    layout->addWidget(label);
    // Only the clock needs a steady beat; the picture moves with the arm's reports.
    tick.setInterval(1000);
    connect(&tick, &QTimer::timeout, this, &WritingView::refresh_text);
}

WritingView::~WritingView() = default;

namespace {

// The same characters at the same places: the line is to be written again.
bool same_line(const LineToWrite& a, const LineToWrite& b) {
    return a.name == b.name && a.characters == b.characters && a.stroke_texts == b.stroke_texts &&
           a.table_positions == b.table_positions && a.spacing == b.spacing;
}

} // namespace

void WritingView::show_line(LineToWrite line) {
    // A line of its own again (a set of one line, 画笔测试) keeps showing in ink
    // what it has just written, until it starts again.
    const bool written_again = finished_ && same_line(line_, line);
    finished_ = written_again;
    line_ = std::move(line);
    plan_ink();
    estimate = std::make_unique<LineEstimate>(line_work(ink, line_.geometry, &plan), nominal());
    running_ = false;
    stalled_at.reset();
    character = 0;
    confirmed = 0;
    tick.stop();
    preview_->set_line(ink, written_again
                                ? LineProgress::done(static_cast<int>(line_.stroke_texts.size()))
                                : LineProgress{});
    refresh_text();
}

void WritingView::plan_ink() {
    ink = line_.table_positions.empty()
              ? line_ink(line_.stroke_texts, line_.down_height, line_.spacing, line_.brush)
              : line_ink_at(line_.stroke_texts, line_.down_height, line_.table_positions,
                            line_.brush);
    plan = plan_dips(ink, line_.ink_figures);
    shade_by_plan(ink, plan);
}

void WritingView::line_started(int first_character, double earlier_seconds) {
    estimate = std::make_unique<LineEstimate>(line_work(ink, line_.geometry, &plan), nominal(),
                                              first_character);
    clock.start();
    earlier_seconds_ = std::max(0.0, earlier_seconds);
    stalled_spent_.reset();
    running_ = true;
    finished_ = false;
    stalled_at.reset();
    last_line_summary.clear();
    character = first_character;
    confirmed = 0;
    step = WriteStep::dip;
    preview_->set_progress({first_character, 0, false});
    tick.start();
    refresh_text();
}

void WritingView::step_begun(int index, int step_number) {
    if (!running_ || step_number < 0 || step_number >= write_step_count)
        return;
    step = static_cast<WriteStep>(step_number);
    if (index != character)
        confirmed = 0;
    character = index;
    estimate->begin(index, step, clock.seconds());
    // Once the paths are completed the character shows as written.
    const bool done = step == WriteStep::after_writing || step == WriteStep::table_home;
    preview_->set_progress(done ? LineProgress{index + 1, 0, false}
                                : LineProgress{index, confirmed, step == WriteStep::writing});
    refresh_text();
}

void WritingView::paths_confirmed(int index, int count) {
    if (!running_ || index != character)
        return;
    confirmed = count;
    estimate->confirm(index, count);
    preview_->set_progress({index, count, step == WriteStep::writing});
    refresh_text();
}

void WritingView::stroke_text_sent(const QString& text) {
    const size_t at = static_cast<size_t>(character);
    if (!running_ || at >= line_.stroke_texts.size() || line_.stroke_texts[at] == text)
        return;
    // The picture follows what goes out, should the file have changed since.
    line_.stroke_texts[at] = text;
    plan_ink();
    preview_->set_line(ink, preview_->progress());
}

void WritingView::set_paused(bool paused) {
    clock.set_paused(paused);
    refresh_text();
}

NominalPace WritingView::nominal() const {
    NominalPace n;
    n.pace = arm_pace_;
    return n;
}

void WritingView::learn_pace() {
    const std::optional<double> measured = estimate ? estimate->measured_pace() : std::nullopt;
    if (!measured)
        return;
    arm_pace_ = learnt_pace(arm_pace_, *measured);
    emit arm_pace_learned(arm_pace_);
}

void WritingView::line_finished() {
    if (!running_)
        return;
    estimate->finish(clock.seconds());
    learn_pace();
    running_ = false;
    finished_ = true;
    tick.stop();
    preview_->set_progress(LineProgress::done(static_cast<int>(line_.stroke_texts.size())));
    last_line_summary =
        QStringLiteral("%1写完，用时 %2").arg(line_.name, clock_text(spent_seconds()));
    refresh_text();
}

double WritingView::spent_seconds() const {
    return stalled_spent_ ? *stalled_spent_ : earlier_seconds_ + clock.seconds();
}

void WritingView::line_stalled(int index) {
    if (running_) {
        learn_pace();
        stalled_spent_ = spent_seconds();
    }
    running_ = false;
    tick.stop();
    stalled_at = index;
    refresh_text();
}

std::optional<double> WritingView::remaining_seconds() const {
    if (!running_ || !estimate)
        return std::nullopt;
    return estimate->remaining(clock.seconds());
}

QString WritingView::character_label(int index) const {
    const QString text =
        index >= 0 && index < line_.characters.size() ? line_.characters[index] : QString();
    return text.isEmpty() ? QString() : QStringLiteral("“%1”").arg(text);
}

int WritingView::strokes_of(int index) const {
    return index >= 0 && static_cast<size_t>(index) < ink.characters.size()
               ? static_cast<int>(ink.characters[static_cast<size_t>(index)].strokes.size())
               : 0;
}

QString WritingView::progress_text() const {
    return label->text();
}

void WritingView::refresh_text() {
    const int n = static_cast<int>(line_.stroke_texts.size());
    QString first, second;
    if (stalled_at) {
        first = QStringLiteral("%1在第%2字%3处中断")
                    .arg(line_.name)
                    .arg(*stalled_at + 1)
                    .arg(character_label(*stalled_at));
        second = QStringLiteral("已用 %1").arg(clock_text(spent_seconds()));
    } else if (running_) {
        const bool written = step == WriteStep::after_writing || step == WriteStep::table_home;
        first = QStringLiteral("%1 第%2字/共%3字%4  笔画 %5/%6")
                    .arg(line_.name)
                    .arg(character + 1)
                    .arg(n)
                    .arg(character_label(character))
                    .arg(written ? strokes_of(character) : confirmed)
                    .arg(strokes_of(character));
        second = QStringLiteral("已用 %1  剩余约 %2")
                     .arg(clock_text(spent_seconds()), clock_text(*remaining_seconds()));
        if (clock.paused())
            second = QStringLiteral("已暂停  ") + second;
    } else if (n > 0) {
        first = last_line_summary.isEmpty() ? QStringLiteral("%1 共%2字").arg(line_.name).arg(n)
                                            : last_line_summary;
        second = last_line_summary.isEmpty()
                     ? QStringLiteral("预计用时 %1").arg(clock_text(estimate->remaining(0)))
                     : QStringLiteral("下一行：%1 共%2字").arg(line_.name).arg(n);
    }
    label->setText(first + QLatin1Char('\n') + second);
}
