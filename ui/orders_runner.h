#pragma once

// Writes the queue of orders on the main window: the first ready order is
// chosen as a typed couplet and started as the start button would; its
// progress goes to the journal before each character; between sheets it waits
// for "换纸完成" unless paper is fed automatically; a written order goes to the
// history with a picture of its preview. With a fleet configured, orders come
// from the fleet's stream too and are acknowledged once written. After a
// crash the running order is offered to go on through "从中断处继续".

#include "fleet/fleet_messages.h"
#include "fleet/fleet_settings.h"
#include "orders/orders_book.h"

#include <QObject>
#include <QPointer>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class FleetWorker;
class MainWindow;
class WriteWord;
struct FleetOrder;

class OrdersRunner : public QObject {
    Q_OBJECT
public:
    enum class Phase { stopped, idle, writing, waiting_for_paper };

    // The orders kept at `journal_path`; none of them is started until start_taking.
    OrdersRunner(MainWindow& window, const QString& journal_path, QObject* parent = nullptr);
    ~OrdersRunner() override;

    OrdersBook& book() { return *orders; }
    Phase phase() const { return current_phase; }
    bool auto_paper_feed() const { return auto_feed; }
    void set_auto_paper_feed(bool on);
    // Joins the fleet of these settings (its worker starts now).
    void join_fleet(const FleetSettings& settings);
    FleetWorker* fleet() const { return worker.get(); }

    // The first ready order is written, one after another, until stopped.
    void start_taking();
    void stop_taking();
    // "换纸完成": the new sheet is in place; the next line or order starts.
    void paper_changed();
    // The running order left by a crash, offered to go on where it stopped
    // (the stall path's question comes once the arm is connected).
    void offer_to_continue();

    // Changes the queue or history (the operator's move, removal, hold) and keeps it.
    void change(const std::function<void(OrdersState&)>& edit);
    // Adds an order typed by the operator (its lines cleaned and checked by the caller).
    QString add_order(const QString& upper, const QString& lower, const OrderSet& set = {});

signals:
    // The queue, the history or the phase changed: the window shows them again.
    void changed();
    // A change could not be written to the journal (why, for the log and the operator).
    void journal_failed(const QString& why);

private:
    void set_phase(Phase phase);
    void record(const std::function<void(OrdersState&)>& change);
    // Starts the first ready order when nothing runs.
    void take_next();
    void begin_order(const Order& order);
    // Chooses the order's couplet, or its whole set, on the window: the
    // characters of each line the job writes; none when refused.
    std::optional<std::vector<QString>> choose_on_window(const Order& order);
    void follow(WriteWord* job);
    void line_finished();
    void order_finished();
    void sheet_done();
    QString save_preview(const QString& order_id);
    void fleet_order_arrived(const FleetOrder& order, bool claimed);
    void fleet_order_lost(const QByteArray& entry_id);
    // The arm's state to the fleet; safe from the job's thread.
    void publish_state(std::optional<ArmStatus::Activity> override = std::nullopt);

    MainWindow& window;
    std::unique_ptr<OrdersBook> orders;
    QString history_folder;
    std::unique_ptr<FleetWorker> worker;
    std::atomic<Phase> current_phase{Phase::stopped};
    std::atomic<bool> taking{false};
    int jobs_followed = 0;
    // The next job continues an order a crash cut off.
    bool resuming_after_crash = false;
    // A fleet order stalled here and was left to another arm; until taking again.
    std::atomic<bool> arm_stalled{false};
    bool auto_feed = false;
    // The line the running job writes, read by the job's thread.
    std::atomic<int> running_line{0};
    // The characters of the chosen order's lines, read by the job's thread.
    std::atomic<int> first_line_length{0};
    std::atomic<int> second_line_length{0};
    QPointer<WriteWord> followed;
};
