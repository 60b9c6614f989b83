#pragma once

#include "ui/couplet_dialog.h"

#include <QObject>

#include <memory>
#include <optional>
#include <vector>

class GlyphTexts;
class JobSettings;
class QAction;
class QMenu;
class ToneTable;

// The typed couplet and the whole set: "自定义对联…" with the dialog's checks
// against the glyph store, the setting and the sliding table, the couplet
// typed last kept across restarts, and a set laid out with every character
// made at its size and place, for the dialog and for an order.
class CoupletPart : public QObject {
    Q_OBJECT
public:
    // `couplet_menu` gets "自定义对联…"; `dialog_parent` is the window.
    CoupletPart(QMenu* couplet_menu, std::shared_ptr<GlyphTexts> texts,
                std::shared_ptr<const JobSettings> settings, QObject* parent = nullptr);

    // "自定义对联…".
    QAction* typing_action() const { return action_3; }
    // What a typed couplet or an order is checked against now.
    TypedCoupletLimits couplet_limits() const;

    // An order's whole set laid out and its characters made: each line the
    // job writes, as characters, and the set; or the refusal, with no set.
    struct OrderSet {
        std::vector<QString> lines;
        std::optional<ChosenSet> set;
        QString refusal;
    };
    OrderSet order_set(const SetRequest& request);

public slots:
    // "自定义对联…": the dialog, and the typed couplet or set chosen.
    void type_couplet();

signals:
    // A typed couplet passed its checks: its glyphs, the first `upper_length` its upper line.
    void couplet_typed(const std::vector<int>& glyphs, int upper_length);
    // A whole set was chosen in the dialog.
    void set_chosen(const ChosenSet& set);

private:
    // A typed couplet that passed its checks, refused when a record of its
    // characters cannot be read, the characters named.
    TypedCoupletCheck refuse_damaged_glyphs(TypedCoupletCheck check) const;
    // The rest of a set in the couplet dialog: laid out and its characters made.
    void offer_set_in(CoupletDialog& dialog);
    ChosenSetCheck check_set(const SetRequest& request);

    std::shared_ptr<GlyphTexts> glyph_texts;
    std::shared_ptr<const JobSettings> settings_copy;
    std::shared_ptr<const ToneTable> tone_table; // none: no tone check
    QAction* action_3 = nullptr;
};
