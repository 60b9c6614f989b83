#pragma once

#include "glyphs/couplet_table.h"
#include "ui/couplet_dialog.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class GlyphTexts;
class JobSettings;
class JobState;
class QAction;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class ToneTable;
struct WindowActivity;

// The couplet chosen: the ten couplet buttons, "自定义对联…" with the
// dialog's checks against the glyph store, the setting and the sliding table,
// the couplet typed last kept across restarts, a whole set laid out with
// every character made at its size and place, for the dialog and for an
// order, and "画笔测试"'s pattern chosen as a couplet of one character.
class CoupletPart : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        std::vector<QPushButton*> couplet_buttons; // in table order
        QPlainTextEdit* stroke_text = nullptr;     // the first glyph's stroke text
        QMenu* couplet_menu = nullptr;             // gets "自定义对联…"
    };
    // A choice is an event of `job`; presses while a start or end is under
    // way wait in `activity`.
    CoupletPart(const Widgets& widgets, JobState& job, WindowActivity& activity,
                std::shared_ptr<GlyphTexts> texts, std::shared_ptr<const JobSettings> settings,
                QObject* parent = nullptr);

    // Chooses a couplet by its glyph ids, the first `upper_length` its upper
    // line (the couplet buttons; a typed couplet, which releases them). True
    // when the choice was made; a choice refused or deferred leaves the last one.
    bool get_couplet(const std::vector<int>& ids, int upper_length = upper_line_length,
                     bool typed = false);
    // A laid-out set chosen: its characters placed, its lines the couplet's.
    // False when the choice was refused or deferred.
    bool choose_set(const ChosenSet& set);

    // "自定义对联…".
    QAction* typing_action() const { return action_3; }
    // What a typed couplet or an order is checked against now.
    TypedCoupletLimits couplet_limits() const;

    // An order's whole set chosen as the couplet dialog's "确定" chooses it:
    // each line the job writes, as characters; or the refusal, with nothing chosen.
    struct OrderSet {
        std::vector<QString> lines;
        QString refusal;
    };
    OrderSet choose_order_set(const SetRequest& request);

public slots:
    // "自定义对联…": the dialog, and the typed couplet or set chosen.
    void type_couplet();
    // "画笔测试": the brush's test pattern chosen as a couplet of one character, then started.
    void write_brush_test();

signals:
    // A couplet was chosen, its upper line `upper_length` glyphs long.
    void couplet_chosen(int upper_length);
    // The couplet just chosen is to start at once, as the start button starts it.
    void start_asked();

private:
    // A couplet button pressed: the choice, then the highlight on the chosen couplet.
    void couplet_pressed(int index);
    // Holds down the button of the chosen couplet, or none when the choice had none.
    void show_couplet_highlight();
    // No couplet button stays held down.
    void release_couplet_buttons();
    // A typed couplet that passed its checks, refused when a record of its
    // characters cannot be read, the characters named.
    TypedCoupletCheck refuse_damaged_glyphs(TypedCoupletCheck check) const;
    // The rest of a set in the couplet dialog: laid out and its characters made.
    void offer_set_in(CoupletDialog& dialog);
    ChosenSetCheck check_set(const SetRequest& request);

    Widgets ui;
    JobState& job_progress;
    WindowActivity& activity;
    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<const JobSettings> settings_copy;
    int highlighted_couplet = -1;                // the button of the chosen couplet; -1: none
    std::shared_ptr<const ToneTable> tone_table; // none: no tone check
    QAction* action_3 = nullptr;
};
