#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class DataReceive;
class JobState;
class QComboBox;
class QPushButton;
enum class LinkState;
struct WindowActivity;

// The window's connection to the arm: the port listing, connect and
// disconnect, the link command, the lost link and the port's release on quit.
class ConnectionPart : public QObject {
    Q_OBJECT
public:
    struct Widgets {
        QComboBox* port_box = nullptr;         // the serial ports; disabled while connected
        QPushButton* refresh_button = nullptr; // "串口刷新"
        QPushButton* connect_button = nullptr; // "连接" / "断开连接"
    };
    // The port listing runs 1.5 s after construction; `job` tells whether a
    // task is in progress, when a disconnect is refused; the part keeps
    // `activity.connected`.
    ConnectionPart(const Widgets& widgets, DataReceive& receiver, const JobState& job,
                   WindowActivity& activity, QObject* parent = nullptr);

    // Where `refresh` asks for the serial ports present (tests replace it).
    std::function<QStringList()> list_ports;
    // The timer of the start-up port listing.
    QTimer& startup_listing_timer() { return timer2; }
    // Stops the receiver and waits, still serving messages, until its loop has ended.
    void stop_receiver();
    // Quitting: with the port open, the receiver stopped, the task ended
    // (`quitting_with_link`) when the link is up, the link-down command and
    // the port closed.
    void release_on_quit();

public slots:
    void refresh();
    void connect_port();
    void ping(LinkState state);
    void get_version();
    void error_action();
    // The receiver lost the link (`loss` a LinkLoss): the controls, then the message.
    void link_lost(int loss);

signals:
    // Asks the receiver to stop.
    void stop_thread();
    // A disconnect is about to close the port: a job that has just finished
    // its line ends before.
    void disconnecting();
    // A connect has opened the port, started the receiver and sent its commands.
    void connected_to_arm();
    // Quitting with the link up, before the link-down command: the task under
    // way stops and goes home as on end.
    void quitting_with_link();

private:
    void open_connection();
    void close_connection();

    Widgets ui;
    DataReceive& receiver;
    const JobState& job;
    WindowActivity& activity;
    QTimer timer2;
};
