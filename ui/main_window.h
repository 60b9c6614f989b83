#pragma once

#include "ui/untitled.h"

#include <QMainWindow>
#include <QTimer>

#include <functional>
#include <memory>

class DataReceive;
class SerialPort;

// The controller's one window. Its handlers are grouped by concern in their
// own files; the machine state lives in ArmState, never in widgets.
class MainWindow : public QMainWindow, public Ui_MainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Where `refresh` asks for the serial ports present (tests replace it).
    std::function<QStringList()> list_ports;

    // The receiver of the window's lifetime.
    DataReceive* receiver() const { return datareceivethread; }

public slots:
    void refresh();
    void connect_port();
    void ping(int state);
    void get_version();
    void error_action();

signals:
    void stop_thread();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void open_connection();
    void close_connection();
    // Stops the receiver and waits, still serving messages, until its loop has ended.
    void stop_receiver();

    bool btn = true;
    bool start_btn = false;
    std::shared_ptr<SerialPort> sers;
    DataReceive* datareceivethread = nullptr;
    QTimer timer;
    QTimer timer2;
};
