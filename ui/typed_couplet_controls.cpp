// The typed couplet: the menu "对联" with "自定义对联…", the dialog's checks
// against the glyph store, the setting and the sliding table, and the couplet
// typed last, kept across restarts.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/local_file.h"
#include "base/operator_messages.h"
#include "base/settings.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_parser.h"
#include "ui/couplet_dialog.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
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

void MainWindow::wire_typed_couplet_controls() {
    menu_3 = new QMenu(ui.menubar);
    menu_3->setObjectName(QStringLiteral("menu_3"));
    menu_3->setTitle(QStringLiteral("对联"));
    action_3 = new QAction(QStringLiteral("自定义对联…"), this);
    action_3->setObjectName(QStringLiteral("action_3"));
    menu_3->addAction(action_3);
    ui.menubar->addAction(menu_3->menuAction());
    connect(action_3, &QAction::triggered, this, &MainWindow::type_couplet);
}

TypedCoupletLimits MainWindow::typed_couplet_limits() const {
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

TypedCoupletCheck MainWindow::refuse_damaged_glyphs(TypedCoupletCheck check) const {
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

void MainWindow::type_couplet() {
    run_guarded([&] {
        const RememberedCouplet last = last_typed_couplet();
        if (!last.problem.isEmpty()) {
            log_info(QStringLiteral("the couplet typed last is not offered: %1").arg(last.problem));
            show_hint(QStringLiteral("上次输入的对联无法读取（typed_couplet.ini），请重新输入"));
        }
        CoupletDialog dialog(
            last.upper, last.lower, [this](const QString& up, const QString& down) {
                return refuse_damaged_glyphs(check_typed_couplet(up, down, typed_couplet_limits()));
            });
        offer_set_in(dialog);
        if (dialog.exec() != 1)
            return;
        if (dialog.chosen_set()) {
            job_part->choose_set(*dialog.chosen_set());
            return;
        }
        if (!dialog.couplet())
            return;
        const TypedCouplet& couplet = *dialog.couplet();
        keep_typed_couplet(couplet.upper, couplet.lower);
        job_part->get_couplet(couplet.glyphs, couplet.upper_length, true);
    });
}
