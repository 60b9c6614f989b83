#include "ui/table_home.h"

#include "base/guarded.h"
#include "base/wait_clock.h"
#include "link/arm_state.h"
#include "link/command_catalogue.h"

TableHome::TableHome(const std::atomic<bool>& link_lost, QObject* parent)
    : QObject(parent), link_lost(link_lost) {
    timer.setInterval(100);
    connect(&timer, &QTimer::timeout, this, &TableHome::check);
}

TableHome::~TableHome() = default;

void TableHome::start() {
    ArmState& state = arm_state();
    in_position =
        std::make_unique<WaitRecordScope>(state, WaitKind::sliding_table_in_position, nullptr);
    at_zero = std::make_unique<WaitRecordScope>(state, WaitKind::sliding_table_zero, nullptr);
    started = wait_clock::now();
    timer.start();
    check();
}

void TableHome::check() {
    const bool stands = in_position->arrived() || at_zero->arrived();
    const bool bound_out = wait_clock::now() - started >= bound;
    if (!stands && !bound_out && !link_lost) {
        // A query not sent is asked again at the next check, up to the bound.
        static_cast<void>(sliding_table_check_position());
        static_cast<void>(sliding_table_zero_state());
        return;
    }
    if (bound_out && !stands)
        log_info(QStringLiteral("the sliding table did not report where it stands within %1 s; "
                                "it is sent to zero")
                     .arg(bound.count()));
    timer.stop();
    in_position.reset();
    at_zero.reset();
    // Not sent: logged by the sender; a failed write is a lost link, told as such.
    static_cast<void>(sliding_table_move_to_zero());
    emit done();
}
