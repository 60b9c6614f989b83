// The typed couplet: the menu "对联" with "自定义对联…", the dialog's checks
// against the glyph store, the setting and the sliding table, and the couplet
// typed last, kept across restarts.
#include "ui/main_window.h"

#include "base/guarded.h"
#include "base/settings.h"
#include "ui/couplet_dialog.h"
#include "writing/glyph_texts.h"
#include "writing/stroke_parser.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>

namespace {

// The couplet typed last, beside the programs; settings.ini is the
// installation's and is never written by the program.
const QString remembered_file = QStringLiteral("typed_couplet.ini");

std::pair<QString, QString> last_typed_couplet() {
    QSettings file(remembered_file, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    return {file.value(QStringLiteral("couplet/upper")).toString(),
            file.value(QStringLiteral("couplet/lower")).toString()};
}

void keep_typed_couplet(const QString& upper, const QString& lower) {
    QSettings file(remembered_file, QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    file.setValue(QStringLiteral("couplet/upper"), upper);
    file.setValue(QStringLiteral("couplet/lower"), lower);
    file.sync();
    if (file.status() != QSettings::NoError)
        log_info(QStringLiteral("the typed couplet could not be kept in %1").arg(remembered_file));
}

} // namespace

void MainWindow::wire_typed_couplet_controls() {
    menu_3 = new QMenu(menubar);
    menu_3->setObjectName(QStringLiteral("menu_3"));
    menu_3->setTitle(QStringLiteral("对联"));
    action_3 = new QAction(QStringLiteral("自定义对联…"), this);
    action_3->setObjectName(QStringLiteral("action_3"));
    menu_3->addAction(action_3);
    menubar->addAction(menu_3->menuAction());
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

void MainWindow::type_couplet() {
    run_guarded([&] {
        const auto [upper, lower] = last_typed_couplet();
        CoupletDialog dialog(upper, lower, [this](const QString& up, const QString& down) {
            return check_typed_couplet(up, down, typed_couplet_limits());
        });
        if (dialog.exec() != 1 || !dialog.couplet())
            return;
        const TypedCouplet& couplet = *dialog.couplet();
        keep_typed_couplet(couplet.upper, couplet.lower);
        get_couplet(couplet.glyphs, couplet.upper_length, true);
    });
}

void MainWindow::release_couplet_buttons() {
    // Auto-exclusive buttons keep one checked; let go of that for a moment.
    for (int i = 0; i < couplet_count; ++i) {
        QPushButton* button = couplet_button(i);
        if (!button->isChecked())
            continue;
        button->setAutoExclusive(false);
        button->setChecked(false);
        button->setAutoExclusive(true);
    }
}
