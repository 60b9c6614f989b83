// The typed couplet: "自定义对联…", the dialog's checks against the glyph
// store, the setting and the sliding table, and the couplet typed last, kept
// across restarts; and the whole set typed there or asked for by an order:
// laid out and every character made at its size and place for the dialog's
// preview and checks, and once chosen, written as two lines: the upper line
// with the recipient, then the lower line with the signature, the scroll and
// the square.
#include "ui/couplet_part.h"

#include "base/guarded.h"
#include "base/local_file.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "job/job_state.h"
#include "layout/brush_lead.h"
#include "layout/set_texts.h"
#include "layout/tone_file.h"
#include "link/arm_state.h"
#include "ui/job_settings.h"
#include "ui/press_refusal.h"
#include "ui/window_activity.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>

namespace {

// The couplet typed last, beside the programs; settings.ini is the
// installation's and is never written by the program.
const QString remembered_file = QStringLiteral("typed_couplet.ini");
// Two lines of a couplet take a few hundred bytes.
constexpr qint64 remembered_max_bytes = 16 * 1024;

struct RememberedCouplet {
    QString upper, lower;
    QString problem; // why the file was not taken, for the log
};

// A line of the file: nothing when the key is missing, a refusal when it
// holds anything but one text (a list, a stored value that cannot be read).
QString remembered_line(const QSettings& file, const QString& key, QString& problem) {
    QVariant value;
    if (!run_guarded([&] { value = file.value(key); })) {
        problem =
            QStringLiteral("%1 holds a value of %2 that cannot be read").arg(remembered_file, key);
        return QString();
    }
    if (value.isValid() && value.type() != QVariant::String)
        problem = QStringLiteral("%1 holds no line of text in %2").arg(remembered_file, key);
    return problem.isEmpty() ? value.toString() : QString();
}

RememberedCouplet last_typed_couplet() {
    RememberedCouplet last;
    last.problem = small_file_problem(remembered_file, remembered_max_bytes);
    if (!last.problem.isEmpty())
        return last;
    QSettings file(remembered_file, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    last.upper = remembered_line(file, QStringLiteral("couplet/upper"), last.problem);
    if (last.problem.isEmpty())
        last.lower = remembered_line(file, QStringLiteral("couplet/lower"), last.problem);
    if (!last.problem.isEmpty())
        last.upper = last.lower = QString();
    return last;
}

void keep_typed_couplet(const QString& upper, const QString& lower) {
    const Checked kept = write_ini_replacing(remembered_file, [&](QSettings& file) {
        file.setValue(QStringLiteral("couplet/upper"), upper);
        file.setValue(QStringLiteral("couplet/lower"), lower);
    });
    if (!kept)
        log_info(QStringLiteral("the typed couplet could not be kept: %1").arg(kept.error()));
}

} // namespace

CoupletPart::CoupletPart(const Widgets& widgets, JobState& job, WindowActivity& activity,
                         std::shared_ptr<GlyphTexts> texts,
                         std::shared_ptr<const JobSettings> settings, QObject* parent)
    : QObject(parent), ui(widgets), job_progress(job), activity(activity),
      glyph_texts(std::move(texts)), settings_copy(std::move(settings)) {
    for (int i = 0; i < static_cast<int>(ui.couplet_buttons.size()); ++i) {
        QPushButton* button = ui.couplet_buttons[static_cast<size_t>(i)];
        connect(button, &QPushButton::clicked, this, [this, i] { couplet_pressed(i); });
        button->setCheckable(true);
        button->setAutoExclusive(true);
    }
    action_3 = new QAction(QStringLiteral("自定义对联…"), this);
    action_3->setObjectName(QStringLiteral("action_3"));
    ui.couplet_menu->addAction(action_3);
    connect(action_3, &QAction::triggered, this, &CoupletPart::type_couplet);
}

bool CoupletPart::get_couplet(const std::vector<int>& ids, int upper_length, bool typed) {
    if (activity.defer_while_busy(
            [this, ids, upper_length, typed] { get_couplet(ids, upper_length, typed); }))
        return false;
    bool chosen = false;
    run_guarded([&] {
        ArmState& state = arm_state();
        // A set of one strip (a scroll or a square alone) is done in one start.
        const bool single = upper_length >= static_cast<int>(ids.size());
        if (refuse_press(RefusableControl::couplet, controls_state(activity, job_progress)))
            return;
        if (!job_progress.apply(single ? JobEvent::choose_single : JobEvent::choose)) {
            show_hint(task_under_way_text());
            return;
        }
        state.set_chose_couplet(ids);
        chosen = true;
        // A typed couplet holds no button down; a button's press sets its own after.
        highlighted_couplet = -1;
        if (typed)
            release_couplet_buttons();
        emit couplet_chosen(upper_length);
        if (ids.empty())
            fail(QStringLiteral("a couplet without glyphs was chosen"));
        ui.stroke_text->setPlainText(glyph_texts->text(ids.front()));
    });
    return chosen;
}

bool CoupletPart::choose_set(const ChosenSet& set) {
    const std::vector<std::vector<int>> lines = job_lines(set.layout);
    if (lines.empty())
        return false;
    std::vector<int> glyphs;
    for (const std::vector<int>& line : lines)
        for (const int index : line)
            glyphs.push_back(placed_glyph_base + index);
    if (activity.defer_while_busy([this, set] { choose_set(set); }))
        return false;
    // Refused while a task runs: the set before keeps its characters.
    if (job_progress.task_in_progress())
        return get_couplet(glyphs, static_cast<int>(lines.front().size()), true);
    glyph_texts->set_placed(set.texts.placed);
    return get_couplet(glyphs, static_cast<int>(lines.front().size()), true);
}

void CoupletPart::couplet_pressed(int index) {
    if (activity.defer_while_busy([this, index] { couplet_pressed(index); })) {
        show_couplet_highlight();
        return;
    }
    if (get_couplet(couplet_table()[static_cast<size_t>(index)].glyph_ids))
        highlighted_couplet = index;
    // The button held down is the couplet that the next start writes.
    show_couplet_highlight();
}

void CoupletPart::show_couplet_highlight() {
    for (int i = 0; i < static_cast<int>(ui.couplet_buttons.size()); ++i) {
        QPushButton* button = ui.couplet_buttons[static_cast<size_t>(i)];
        // An exclusive button can be released only while it is not exclusive.
        button->setAutoExclusive(false);
        button->setChecked(i == highlighted_couplet);
        button->setAutoExclusive(true);
    }
}

void CoupletPart::release_couplet_buttons() {
    // Auto-exclusive buttons keep one checked; let go of that for a moment.
    for (QPushButton* button : ui.couplet_buttons) {
        if (!button->isChecked())
            continue;
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}

void CoupletPart::write_brush_test() {
    if (activity.defer_while_busy([this] { write_brush_test(); }))
        return;
    run_guarded([&] {
        if (refuse_press(RefusableControl::couplet, controls_state(activity, job_progress)))
            return;
        get_couplet({brush_test_glyph}, 1, true);
        emit start_asked();
    });
}

TypedCoupletLimits CoupletPart::couplet_limits() const {
    TypedCoupletLimits limits;
    limits.max_characters = load_settings().max_characters;
    limits.spacing = field_number(settings_copy->spacing());
    const std::shared_ptr<GlyphTexts> texts = glyph_texts;
    limits.has_strokes = [texts](char32_t c) { return texts->has_strokes(c); };
    const QString problem = texts->store_problem();
    if (!problem.isEmpty())
        limits.missing_note = QStringLiteral("没有安装字库，只有内置对联的字可写");
    return limits;
}

TypedCoupletCheck CoupletPart::refuse_damaged_glyphs(TypedCoupletCheck check) const {
    if (!check.couplet)
        return check;
    // Every record is read now, so that a damaged one is named here and does
    // not stop the line at its character.
    QStringList damaged;
    for (const int glyph : check.couplet->glyphs) {
        const auto c = static_cast<uint>(glyph);
        const QString name = QString::fromUcs4(&c, 1);
        if (damaged.contains(name))
            continue;
        const QString why = glyph_texts->damage(glyph);
        if (why.isEmpty())
            continue;
        log_info(QStringLiteral("the typed couplet is refused: %1").arg(why));
        damaged << name;
    }
    if (!damaged.isEmpty()) {
        check.couplet.reset();
        check.refusal =
            QStringLiteral("这些字的笔画数据已损坏：") + damaged.join(QStringLiteral("、"));
    }
    return check;
}

void CoupletPart::type_couplet() {
    run_guarded([&] {
        const RememberedCouplet last = last_typed_couplet();
        if (!last.problem.isEmpty()) {
            log_info(QStringLiteral("the couplet typed last is not offered: %1").arg(last.problem));
            show_hint(QStringLiteral("上次输入的对联无法读取（typed_couplet.ini），请重新输入"));
        }
        CoupletDialog dialog(
            last.upper, last.lower, [this](const QString& up, const QString& down) {
                return refuse_damaged_glyphs(check_typed_couplet(up, down, couplet_limits()));
            });
        offer_set_in(dialog);
        if (dialog.exec() != 1)
            return;
        if (dialog.chosen_set()) {
            choose_set(*dialog.chosen_set());
            return;
        }
        if (!dialog.couplet())
            return;
        const TypedCouplet& couplet = *dialog.couplet();
        keep_typed_couplet(couplet.upper, couplet.lower);
        get_couplet(couplet.glyphs, couplet.upper_length, true);
    });
}

void CoupletPart::offer_set_in(CoupletDialog& dialog) {
    if (!tone_table) {
        const Parsed<std::shared_ptr<const ToneTable>> loaded =
            load_tone_table(tone_table_path(QDir::currentPath()));
        tone_table = loaded.value_or(nullptr);
        if (!tone_table)
            log_info(QStringLiteral("the tone check is left out: %1").arg(loaded.error()));
    }
    dialog.offer_set([this](const SetRequest& request) { return check_set(request); }, tone_table,
                     field_number(settings_copy->spacing()).value_or(150));
}

ChosenSetCheck CoupletPart::check_set(const SetRequest& request) {
    ChosenSetCheck check;
    SetLayoutCheck laid = lay_out_set(request);
    if (!laid.layout) {
        check.refusal = laid.refusal;
        return check;
    }
    const std::shared_ptr<GlyphTexts> texts = glyph_texts;
    SetTextSources sources;
    sources.record = [texts](char32_t c) { return texts->record(c); };
    sources.stroke_text = [texts](char32_t c) -> std::optional<QString> {
        std::optional<QString> text;
        if (texts->has_strokes(c))
            run_guarded([&] { text = texts->text(static_cast<int>(c)); });
        return text;
    };
    ChosenSet set;
    set.brush = texts->brush();
    const Parsed<double> lag = brush_lag_from_setting(load_settings().brush_lag);
    if (!lag)
        log_info(QStringLiteral("%1; the default brush's %2 is used")
                     .arg(lag.error())
                     .arg(default_brush_lag));
    set.texts = make_set_texts(*laid.layout, sources, set.brush, lag.value_or(default_brush_lag));
    if (!set.texts.missing.isEmpty()) {
        check.refusal =
            QStringLiteral("没有这些字的笔画数据：") + set.texts.missing.join(QStringLiteral("、"));
        return check;
    }
    set.layout = std::move(*laid.layout);
    check.set = std::move(set);
    return check;
}

CoupletPart::OrderSet CoupletPart::choose_order_set(const SetRequest& request) {
    OrderSet out;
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
    if (!choose_set(*check.set)) {
        out.lines.clear();
        out.refusal = task_under_way_text();
    }
    return out;
}
