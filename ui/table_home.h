#pragma once

// The sliding table's return to zero after the arm was stopped while the
// table was on its way: the table is asked where it stands every 0.1 s, and
// once it reports itself in position or at zero (or the bound runs out, or
// the link is lost) its move to zero goes out. Driven by a timer on the GUI
// thread; nothing blocks meanwhile.

#include <QObject>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>

class WaitRecordScope;

class TableHome : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds bound{60};

    TableHome(const std::atomic<bool>& link_lost, QObject* parent = nullptr);
    ~TableHome() override;

    // Begins asking; `done` follows once the move to zero went out.
    void start();

signals:
    void done();

private:
    void check();

    const std::atomic<bool>& link_lost;
    QTimer timer;
    std::unique_ptr<WaitRecordScope> in_position, at_zero;
    std::chrono::milliseconds started{0};
};
