#include "ui/orders_runner.h"

#include "base/guarded.h"
#include "fleet/fleet_worker.h"
#include "glyphs/stroke_parser.h"
#include "job/write_word.h"
#include "layout/lunar_date.h"
#include "link/arm_state.h"
#include "link/link_commands.h"
#include "orders/order_set.h"
#include "planning/line_estimate.h"
#include "ui/main_window.h"
#include "ui/writing_view.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include <utility>

namespace {

const QString fleet_prefix = QStringLiteral("fleet:");

QByteArray entry_of(const QString& order_id) {
    return order_id.startsWith(fleet_prefix) ? order_id.mid(fleet_prefix.size()).toLatin1()
                                             : QByteArray();
}

int length_of(const QString& line) {
    return line.toUcs4().size();
}

} // namespace

OrdersRunner::OrdersRunner(MainWindow& window_in, const QString& journal_path, QObject* parent)
    : QObject(parent), window(window_in) {
    QDir().mkpath(QFileInfo(journal_path).absolutePath());
    orders = std::make_unique<OrdersBook>(journal_path);
    for (const QString& issue : orders->load_issues())
        log_info(QStringLiteral("orders journal: %1").arg(issue));
    history_folder = QFileInfo(journal_path).absolutePath() + QStringLiteral("/history");
    connect(&window, &MainWindow::job_started, this, &OrdersRunner::follow);
}

OrdersRunner::~OrdersRunner() {
    if (worker) {
        worker->request_stop();
        worker->wait();
    }
}

void OrdersRunner::set_phase(Phase phase) {
    current_phase = phase;
    publish_state();
    emit changed();
}

void OrdersRunner::record(const std::function<void(OrdersState&)>& change) {
    const QString why = orders->update(change);
    if (!why.isEmpty()) {
        log_info(QStringLiteral("orders journal not written: %1").arg(why));
        emit journal_failed(why);
    }
    emit changed();
}

void OrdersRunner::set_auto_paper_feed(bool on) {
    auto_feed = on;
    if (on && current_phase == Phase::waiting_for_paper)
        paper_changed();
}

void OrdersRunner::change(const std::function<void(OrdersState&)>& edit) {
    const OrdersState before = orders->state();
    record(edit);
    // A fleet order the operator removed goes back to the fleet.
    const OrdersState after = orders->state();
    for (const Order& o : before.queue.orders())
        if (worker && !entry_of(o.id).isEmpty() && !after.queue.find(o.id))
            worker->release(entry_of(o.id));
    publish_state();
    QTimer::singleShot(0, this, &OrdersRunner::take_next);
}

QString OrdersRunner::add_order(const QString& upper, const QString& lower, const OrderSet& set) {
    QString id;
    record([&](OrdersState& s) { id = s.queue.add(upper, lower, set); });
    QTimer::singleShot(0, this, &OrdersRunner::take_next);
    return id;
}

void OrdersRunner::start_taking() {
    taking = true;
    arm_stalled = false;
    if (current_phase == Phase::stopped)
        set_phase(Phase::idle);
    take_next();
}

void OrdersRunner::stop_taking() {
    taking = false;
    if (current_phase == Phase::idle)
        set_phase(Phase::stopped);
    publish_state();
}

void OrdersRunner::take_next() {
    if (!taking || current_phase == Phase::writing || current_phase == Phase::waiting_for_paper)
        return;
    const OrdersState state = orders->state();
    if (state.running)
        return;
    if (const std::optional<Order> next = state.queue.first_ready()) {
        begin_order(*next);
        return;
    }
    set_phase(Phase::idle);
}

std::optional<std::vector<QString>> OrdersRunner::choose_on_window(const Order& order) {
    std::vector<QString> lines;
    if (asks_for_set(order.set)) {
        const SetRequest request =
            order_set_request(order, clean_couplet_line(lunar_date_text(QDate::currentDate())),
                              window.couplet_limits().spacing.value_or(150));
        CoupletPart::OrderSet chosen = window.couplets().choose_order_set(request);
        if (!chosen.refusal.isEmpty()) {
            log_info(QStringLiteral("order %1 cannot be chosen: %2").arg(order.id, chosen.refusal));
            return std::nullopt;
        }
        lines = std::move(chosen.lines);
    } else {
        std::vector<int> glyphs;
        for (uint c : (order.upper + order.lower).toUcs4())
            glyphs.push_back(static_cast<int>(c));
        if (!window.couplets().get_couplet(glyphs, length_of(order.upper), true))
            return std::nullopt;
        lines = {order.upper, order.lower};
    }
    first_line_length = lines.empty() ? 0 : length_of(lines[0]);
    second_line_length = lines.size() < 2 ? 0 : length_of(lines[1]);
    return lines;
}

void OrdersRunner::begin_order(const Order& order) {
    if (!choose_on_window(order))
        return;
    record([&](OrdersState& s) {
        s.running = OrderProgress{order.id, 0, 0, 0, QDateTime::currentDateTimeUtc()};
    });
    running_line = 0;
    set_phase(Phase::writing);
    const int before = jobs_followed;
    window.job().startwrite();
    if (jobs_followed == before) {
        // Not started (no arm, a refusal): the order stays first in the queue.
        log_info(QStringLiteral("order %1 was not started; taking orders stops").arg(order.id));
        record([](OrdersState& s) { s.running.reset(); });
        taking = false;
        set_phase(Phase::stopped);
    }
}

void OrdersRunner::follow(WriteWord* job) {
    const std::optional<OrderProgress> running = orders->state().running;
    if (!running)
        return;
    followed = job;
    ++jobs_followed;
    if (std::exchange(resuming_after_crash, false)) {
        // The arm may still hold a path that the crash cut off mid-way, and
        // would wait for its end before any other motion: stop drops it.
        set_control_signal(ControlSignal::stop);
    }
    set_phase(Phase::writing);
    const std::shared_ptr<const JobSettings> settings = window.job_settings();
    // On the job's thread, before the character's first command and once its
    // paths are all completed: a restart goes on from the first character not
    // written whole.
    connect(
        job, &WriteWord::step_begun, job,
        [this, settings](int index, int step) {
            const auto s = static_cast<WriteStep>(step);
            if (s != WriteStep::dip && s != WriteStep::after_writing)
                return;
            const int next = s == WriteStep::dip ? index : index + 1;
            const double spacing = field_number(settings->spacing()).value_or(0);
            const int line = running_line;
            record([&](OrdersState& st) {
                if (!st.running)
                    return;
                st.running->line = line;
                st.running->character = next;
                st.running->table_position = spacing * next;
            });
            publish_state();
        },
        Qt::DirectConnection);
    connect(job, &WriteWord::task_over, this, &OrdersRunner::line_finished);
    const QPointer<WriteWord> watched(job);
    connect(job, &QThread::finished, this, [this, watched] {
        if (!watched || watched != followed || watched->line_finished())
            return;
        if (watched->cancel_requested()) {
            // Ended by the operator: the order stays in the queue, held.
            record([](OrdersState& s) {
                if (s.running)
                    s.queue.set_held(s.running->order_id, true);
                s.running.reset();
            });
            taking = false;
            set_phase(Phase::stopped);
            return;
        }
        const std::optional<OrderProgress> stalled = orders->state().running;
        const QByteArray entry = stalled ? entry_of(stalled->order_id) : QByteArray();
        if (worker && !entry.isEmpty()) {
            // A fleet order does not wait for this arm: another arm takes it
            // over from the start once it has been silent past the bound.
            log_info(QStringLiteral("fleet: order %1 stalled here; it is left to another arm")
                         .arg(QString::fromLatin1(entry)));
            worker->release(entry);
            window.drop_stall();
            arm_stalled = true;
            record([&](OrdersState& s) {
                s.queue.remove(stalled->order_id);
                s.running.reset();
            });
            taking = false;
            set_phase(Phase::stopped);
            return;
        }
        // Stalled: the window offers to go on; the order stays running.
        publish_state(ArmStatus::Activity::stalled);
    });
}

QString OrdersRunner::save_preview(const QString& order_id) {
    QDir().mkpath(history_folder);
    const QString path = history_folder + QStringLiteral("/%1-%2.png")
                                              .arg(QString(order_id).replace(':', '-'))
                                              .arg(running_line == 0 ? "upper" : "lower");
    return window.preview().writing_view_widget()->grab().save(path) ? path : QString();
}

void OrdersRunner::line_finished() {
    const std::optional<OrderProgress> running = orders->state().running;
    if (!running)
        return;
    const QString picture = save_preview(running->order_id);
    if (running_line == 0) {
        running_line = 1;
        record([](OrdersState& s) {
            if (s.running) {
                s.running->line = 1;
                s.running->character = 0;
                s.running->table_position = 0;
            }
        });
        sheet_done();
        return;
    }
    // Both sheets side by side, the upper line on the right as they hang.
    QString combined;
    const QString upper_path = QString(picture).replace("-lower.png", "-upper.png");
    const QPixmap upper(upper_path);
    const QPixmap lower(picture);
    if (!upper.isNull() && !lower.isNull()) {
        QPixmap both(upper.width() + lower.width(), std::max(upper.height(), lower.height()));
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(0, 0, lower);
        painter.drawPixmap(lower.width(), 0, upper);
        painter.end();
        combined = QString(picture).replace("-lower.png", ".png");
        if (both.save(combined)) {
            QFile::remove(upper_path);
            QFile::remove(picture);
        } else {
            combined.clear();
        }
    }
    order_finished();
    const QString id = running->order_id;
    record([&](OrdersState& s) {
        if (const std::optional<Order> order = s.queue.find(id)) {
            const double seconds =
                running->started.isValid()
                    ? running->started.msecsTo(QDateTime::currentDateTimeUtc()) / 1000.0
                    : 0;
            s.history.push_back(
                HistoryEntry{*order, QDateTime::currentDateTimeUtc(), seconds, combined});
            s.queue.remove(id);
        }
        s.running.reset();
    });
    if (worker && !entry_of(id).isEmpty())
        worker->order_written(entry_of(id));
    running_line = 0;
    sheet_done();
}

void OrdersRunner::order_finished() {
    // The arm's sheet of the lower line is done; the log names the order.
    if (const std::optional<OrderProgress> running = orders->state().running)
        log_info(QStringLiteral("order %1 written").arg(running->order_id));
}

void OrdersRunner::sheet_done() {
    set_phase(Phase::waiting_for_paper);
    if (auto_feed)
        QTimer::singleShot(0, this, &OrdersRunner::paper_changed);
}

void OrdersRunner::paper_changed() {
    if (current_phase != Phase::waiting_for_paper)
        return;
    const OrdersState state = orders->state();
    if (state.running && state.running->line == 1) {
        set_phase(Phase::writing);
        const int before = jobs_followed;
        window.job().startwrite();
        if (jobs_followed == before)
            set_phase(Phase::waiting_for_paper); // not started: press again once it can
        return;
    }
    set_phase(taking ? Phase::idle : Phase::stopped);
    take_next();
}

void OrdersRunner::offer_to_continue() {
    const OrdersState state = orders->state();
    if (!state.running)
        return;
    const OrderProgress p = *state.running;
    const std::optional<Order> order = state.queue.find(p.order_id);
    const std::optional<std::vector<QString>> lines =
        order ? choose_on_window(*order) : std::nullopt;
    if (!lines || static_cast<int>(lines->size()) <= p.line) {
        record([](OrdersState& s) { s.running.reset(); });
        return;
    }
    running_line = p.line;
    const QString line = (*lines)[static_cast<size_t>(p.line)];
    const QVector<uint> characters = line.toUcs4();
    const QString text = p.character < characters.size()
                             ? QString::fromUcs4(&characters[p.character], 1)
                             : QString();
    taking = true;
    resuming_after_crash = true;
    set_phase(Phase::writing);
    window.offer_stall_point(p.line == 0 ? JobLine::upper : JobLine::lower, p.character,
                             p.table_position, text);
}

void OrdersRunner::join_fleet(const FleetSettings& settings) {
    worker = std::make_unique<FleetWorker>(settings, window.couplet_limits());
    connect(worker.get(), &FleetWorker::orders_arrived, this, [this] {
        for (const FleetWorker::Arrival& a : worker->take_arrivals())
            fleet_order_arrived(a.order, a.claimed);
    });
    connect(worker.get(), &FleetWorker::order_lost, this, &OrdersRunner::fleet_order_lost);
    connect(worker.get(), &FleetWorker::connection_changed, this, [](bool up, const QString& why) {
        log_info(up ? QStringLiteral("fleet: connected")
                    : QStringLiteral("fleet: not connected: %1").arg(why));
    });
    if (const std::optional<OrderProgress> running = orders->state().running)
        if (const QByteArray entry = entry_of(running->order_id); !entry.isEmpty())
            worker->hold(entry);
    publish_state();
    worker->start();
}

void OrdersRunner::fleet_order_arrived(const FleetOrder& order, bool claimed) {
    const QString id = fleet_prefix + QString::fromLatin1(order.entry_id);
    const OrdersState state = orders->state();
    for (const HistoryEntry& h : state.history)
        if (h.order.id == id) {
            // Written before a restart that came ahead of its acknowledgement.
            worker->order_written(order.entry_id);
            return;
        }
    log_info(QStringLiteral("fleet: order %1 taken%2")
                 .arg(QString::fromLatin1(order.entry_id))
                 .arg(claimed ? QStringLiteral(" over from a silent arm") : QString()));
    if (!state.queue.find(id))
        record([&](OrdersState& s) {
            s.queue.add_order(Order{id, order.upper, order.lower, false, order.set});
        });
    take_next();
}

void OrdersRunner::fleet_order_lost(const QByteArray& entry_id) {
    const QString id = fleet_prefix + QString::fromLatin1(entry_id);
    const OrdersState state = orders->state();
    if (state.running && state.running->order_id == id) {
        // Another arm has it now: this arm stops writing it.
        log_info(QStringLiteral("fleet: order %1 went to another arm; this arm ends it")
                     .arg(QString::fromLatin1(entry_id)));
        if (WriteWord* job = window.job().writing_job(); job && job->isRunning())
            window.job().endwrite();
    }
    record([&](OrdersState& s) {
        s.queue.remove(id);
        if (s.running && s.running->order_id == id)
            s.running.reset();
    });
    running_line = 0;
    if (current_phase == Phase::writing)
        set_phase(taking ? Phase::idle : Phase::stopped);
    take_next();
}

void OrdersRunner::publish_state(std::optional<ArmStatus::Activity> override) {
    if (!worker)
        return;
    const OrdersState state = orders->state();
    ArmStatus::Activity activity = ArmStatus::Activity::idle;
    QByteArray entry;
    int written = 0;
    int total = 0;
    if (state.running) {
        entry = entry_of(state.running->order_id);
        // The lines of the order chosen last: its running order's.
        total = first_line_length + second_line_length;
        written =
            (state.running->line == 1 ? first_line_length.load() : 0) + state.running->character;
        activity = ArmStatus::Activity::writing;
    }
    if (current_phase == Phase::waiting_for_paper)
        activity = ArmStatus::Activity::waiting_for_paper;
    if (arm_stalled)
        activity = ArmStatus::Activity::stalled;
    if (override)
        activity = *override;
    worker->set_status(activity, entry, written, total);
    const bool wants =
        taking && current_phase == Phase::idle && !state.running && !state.queue.first_ready();
    worker->set_ready(wants);
}
