// The main window's connection controls against the arm simulator, the port
// listing, quitting, the title and the dialogs.
#include "base/polling_wait.h"
#include "base/wait_clock.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "tests/link/frames.h"
#include "tests/support/armsim_process.h"
#include "tests/support/memory_arm.h"
#include "tests/support/memory_port.h"
#include "tests/support/message_recorder.h"
#include "tests/support/pty_peer.h"
#include "tests/support/waiting.h"
#include "tests/ui/job_phases.h"
#include "ui/main_window.h"
#include "ui/popout.h"
#include "ui/version_title.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

using namespace std::chrono_literals;

namespace {
const QString connect_frame = "BB BB 03 00 01 01 FE";
const QString version_frame = "BB BB 02 02 02 FC";
const QString finish_frame = "BB BB 03 41 03 05 B7";
const QString disconnect_frame = "BB BB 03 00 01 02 FD";
// The start-up listing's period in the tests that wait for it.
constexpr std::chrono::milliseconds startup_listing_ms{150};

// An arm that takes nothing more (its line stalled, as a full output buffer)
// yet goes on reporting its position every 20 ms while this lives, so a link
// whose commands cannot go out is not lost by silence. Each write that meets
// it waits out its whole bound at once: the wait clock is moved past it.
class StalledArm {
public:
    explicit StalledArm(MemoryPort& port) : port_(port) {
        port_.set_stalled(true);
        thread_ = std::thread([this] {
            int seen = 0;
            while (running_) {
                const QList<int> bounds = port_.stalled_writes();
                for (; seen < bounds.size(); ++seen)
                    wait_clock::advance(std::chrono::milliseconds(bounds[seen]));
                port_.feed(test_frames::status_report(0, -247, 144));
                QThread::msleep(20);
            }
        });
    }
    ~StalledArm() {
        running_ = false;
        thread_.join();
        wait_clock::reset();
    }
    StalledArm(const StalledArm&) = delete;
    StalledArm& operator=(const StalledArm&) = delete;

    // Every write that met the stalled line waited for its bound of 3 s.
    bool each_write_waited_its_bound() const {
        const QList<int> bounds = port_.stalled_writes();
        return !bounds.isEmpty() &&
               std::all_of(bounds.begin(), bounds.end(), [](int ms) { return ms == 3000; });
    }

private:
    MemoryPort& port_;
    std::atomic<bool> running_{true};
    std::thread thread_;
};

void write_version_file(const QString& version_name) {
    QDir().mkpath("version_info");
    QFile file("version_info/current_version.xml");
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><info>\n"
                              "  <version version_code=\"0103\"/>\n"
                              "  <version_name>%1</version_name>\n</info>\n")
                   .arg(version_name)
                   .toUtf8());
}
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void initial_fields_and_form();
    void connect_and_disconnect_on_the_wire();
    void lost_link_returns_to_not_connected();
    void link_command_fails_at_connect_data();
    void link_command_fails_at_connect();
    void disconnect_with_the_link_down_shows_one_message();
    void quit_whose_link_down_command_fails_shows_no_lost_link();
    void disconnect_during_a_task_is_refused();
    void out_of_bounds_shown_once_per_connection();
    void port_cannot_be_opened_data();
    void port_cannot_be_opened();
    void ports_listed_in_character_order();
    void no_port_keeps_the_entries_and_shows_one_message();
    void refresh_press_replaces_the_startup_listing();
    void close_confirmation_data();
    void close_confirmation();
    void title_from_the_version_name_data();
    void title_from_the_version_name();
    void escape_gives_zero();
    void couplet_buttons_are_exclusive();
    void couplet_buttons_readable();
    void long_port_names_shown_whole();

private:
    // Builds a window whose port box lists only `ports`.
    void make_window(const QStringList& ports);
    // The start-up listing comes 1.5 s after the window; the tests of what
    // happens around it run it at a tenth of that, starting now.
    void shorten_startup_listing();
    void connect_to(const QString& device);

    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MainWindow> window;
    int listings = 0;
};

void TestMainWindow::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    listings = 0;
}

void TestMainWindow::cleanup() {
    window.reset();
    messages.reset();
    arm_state().reset();
}

void TestMainWindow::make_window(const QStringList& ports) {
    window = std::make_unique<MainWindow>();
    window->connection().list_ports = [this, ports] {
        ++listings;
        return ports;
    };
}

void TestMainWindow::shorten_startup_listing() {
    QTimer& listing = window->startup_listing_timer();
    QVERIFY(listing.isActive());
    QCOMPARE(listing.interval(), 1500);
    listing.start(int(startup_listing_ms.count()));
}

void TestMainWindow::connect_to(const QString& device) {
    window->form().comboBox->clear();
    window->form().comboBox->addItem(device);
    window->form().pushButton_16->click();
}

void TestMainWindow::initial_fields_and_form() {
    make_window({});
    QCOMPARE(window->form().lineEdit->text(), QStringLiteral("85.30"));
    QCOMPARE(window->form().lineEdit_2->text(), QStringLiteral("150"));
    QCOMPARE(window->form().lineEdit_3->text(), QStringLiteral("20"));
    QCOMPARE(window->form().lineEdit_4->text(), QStringLiteral("-7.39 -237.91 91.22"));
    QCOMPARE(window->size(), QSize(1022, 692));
    // It grows from its default size, never below it.
    QCOMPARE(window->minimumSize(), QSize(1022, 692));
    QCOMPARE(window->form().pushButton_17->toolTip(),
             QStringLiteral("完成上联后再次点击开始写下联"));
    QCOMPARE(window->form().couplet_button(9)->text(),
             QStringLiteral("滚滚长江东逝水\n浪花淘尽英雄"));
    QCOMPARE(window->form().action->text(), QStringLiteral("软件更新"));
    QCOMPARE(window->form().action_2->text(), QStringLiteral("固件更新"));
    // The drop-down of "检查更新" is grey like the window, not white.
    const QImage menu = window->form().menu_2->grab().toImage();
    QCOMPARE(menu.pixelColor(menu.width() - 3, menu.height() - 3), QColor(127, 127, 127));
}

void TestMainWindow::connect_and_disconnect_on_the_wire() {
    ArmsimProcess sim;
    QVERIFY(sim.started());
    make_window({sim.device()});
    connect_to(sim.device());
    QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("断开连接"));
    QVERIFY(!window->form().comboBox->isEnabled());
    QVERIFY(arm_state().ping_flag);
    QVERIFY(sim.wait_for_frame(version_frame, 3000));
    QCOMPARE(sim.frame_hex(), (QStringList{connect_frame, version_frame}));
    QTRY_COMPARE_WITH_TIMEOUT(arm_state().vcode.load(), 300, 3000);

    window->form().pushButton_16->click();
    QVERIFY(sim.wait_for_frame(disconnect_frame, 3000));
    QCOMPARE(sim.frame_hex(),
             (QStringList{connect_frame, version_frame, finish_frame, disconnect_frame}));
    // The receiver left its loop before the port closed: no lost-link message.
    QVERIFY(window->receiver()->isFinished());
    QVERIFY(!arm_state().sers()->is_open());
    QVERIFY(!arm_state().ping_flag);
    QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("连接"));
    QVERIFY(window->form().comboBox->isEnabled());
    pause_for(2500ms);
    QVERIFY(messages->texts().isEmpty());

    // Connecting again works with the same receiver object.
    connect_to(sim.device());
    QVERIFY(arm_state().ping_flag);
    QTRY_VERIFY_WITH_TIMEOUT(sim.frame_hex().count(connect_frame) == 2, 3000);
    pause_for(500ms);
    QCOMPARE(messages->texts(), QStringList());
}

void TestMainWindow::lost_link_returns_to_not_connected() {
    make_window({});
    // The arm's core in memory, made after the window so it is connected well
    // before it hangs up.
    MemoryArm sim({"--hangup-after", "0.3"});
    QVERIFY(sim.started());
    connect_to(sim.device());
    QVERIFY(messages->wait_for(1, 5000));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("与机械臂连接中断")});
    QTRY_COMPARE_WITH_TIMEOUT(window->form().pushButton_16->text(), QStringLiteral("连接"), 3000);
    QVERIFY(window->form().comboBox->isEnabled());
    QVERIFY(!arm_state().ping_flag); // a lost link lowers the flag
}

void TestMainWindow::link_command_fails_at_connect_data() {
    QTest::addColumn<QString>("before_this");
    QTest::newRow("first connect") << "";
    // The earlier connection raised the flag and was then lost by silence.
    QTest::newRow("reconnect after a lost link") << "lost";
    // The earlier disconnect could not send its link-down command.
    QTest::newRow("reconnect after a failed disconnect") << "failed disconnect";
}

void TestMainWindow::link_command_fails_at_connect() {
    QFETCH(QString, before_this);
    MemoryPortOpener opener;
    const auto port = std::make_shared<MemoryPort>();
    opener.add(QStringLiteral("arm"), port);
    make_window({QStringLiteral("arm")});
    if (!before_this.isEmpty()) {
        connect_to(QStringLiteral("arm"));
        QVERIFY(arm_state().ping_flag);
    }
    if (before_this == "lost") {
        QVERIFY(messages->wait_for(1, 5000));
        QCOMPARE(messages->texts(), QStringList{QStringLiteral("连接失败")});
        QTRY_COMPARE_WITH_TIMEOUT(window->form().pushButton_16->text(), QStringLiteral("连接"),
                                  3000);
        QVERIFY(!arm_state().ping_flag);
    }
    // The arm takes nothing, so no command goes out within its bound; it
    // still reports, so the link is not lost by silence meanwhile.
    const StalledArm arm(*port);
    if (before_this == "failed disconnect") {
        window->form().pushButton_16->click();
        QCOMPARE(messages->texts(), QStringList{QStringLiteral("连接机械臂失败")});
        QVERIFY(arm_state().ping_flag); // a failed link command changes nothing
    }
    const int before = messages->texts().size();
    connect_to(QStringLiteral("arm"));
    QCOMPARE(messages->texts().mid(before).value(0), QStringLiteral("连接机械臂失败"));
    QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("断开连接"));
    QVERIFY(!arm_state().ping_flag);
    QVERIFY(arm.each_write_waited_its_bound());
}

void TestMainWindow::disconnect_with_the_link_down_shows_one_message() {
    ArmsimProcess sim;
    QVERIFY(sim.started());
    make_window({sim.device()});
    connect_to(sim.device());
    QVERIFY(sim.wait_for_frame(version_frame, 3000));
    // As after a link command that did not go out: connected, the flag down.
    arm_state().ping_flag = false;
    std::atomic<int> lost{0};
    QObject::connect(window->receiver(), &DataReceive::error_sig, [&] { ++lost; });
    window->form().pushButton_16->click();
    // The finish signal closed the port, so the link-down command failed;
    // the receiver had stopped and reports nothing.
    pause_for(500ms);
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("连接机械臂失败")});
    QCOMPARE(lost.load(), 0);
    QCOMPARE(sim.frame_hex(), (QStringList{connect_frame, version_frame}));
    QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("连接"));
    QVERIFY(window->form().comboBox->isEnabled());
}

void TestMainWindow::quit_whose_link_down_command_fails_shows_no_lost_link() {
    MemoryPortOpener opener;
    const auto port = std::make_shared<MemoryPort>();
    opener.add(QStringLiteral("arm"), port);
    make_window({QStringLiteral("arm")});
    connect_to(QStringLiteral("arm"));
    // The arm takes nothing more but goes on reporting: the link-down command
    // fails at its bound and closes the port while the arm is still heard.
    const StalledArm arm(*port);
    std::atomic<int> lost{0};
    QObject::connect(window->receiver(), &DataReceive::error_sig, [&] { ++lost; });
    const int before = messages->texts().size();
    messages->queue_answers({1});
    QVERIFY(window->close());
    pause_for(500ms);
    // One message for the failed command, none for a lost link.
    QCOMPARE(messages->texts().mid(before),
             (QStringList{QStringLiteral("确定退出软件吗?"), QStringLiteral("连接机械臂失败")}));
    QCOMPARE(lost.load(), 0);
    QVERIFY(!arm_state().sers()->is_open());
    QVERIFY(arm.each_write_waited_its_bound());
}

void TestMainWindow::disconnect_during_a_task_is_refused() {
    ArmsimProcess sim;
    QVERIFY(sim.started());
    make_window({sim.device()});
    connect_to(sim.device());
    QVERIFY(sim.wait_for_frame(version_frame, 3000));
    put_task_under_way(window->job_state());
    window->form().pushButton_16->click();
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("执行任务中稍后再试")});
    pause_for(300ms);
    QCOMPARE(sim.frame_hex(), (QStringList{connect_frame, version_frame}));
    QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("断开连接"));
    QVERIFY(window->receiver()->isRunning());
    QVERIFY(arm_state().sers()->is_open());
    QVERIFY(arm_state().ping_flag);
    window->job_state().reset();
}

void TestMainWindow::out_of_bounds_shown_once_per_connection() {
    // Every status report of this arm (its core in memory, reporting 1000
    // times a second) carries the out-of-bounds flag.
    MemoryArm sim({"--out-of-bounds", "--rate", "1000"});
    QVERIFY(sim.started());
    make_window({sim.device()});
    std::atomic<int> reported{0};
    QObject::connect(window->receiver(), &DataReceive::yuejie_sig, [&] { ++reported; });
    QStringList shown;
    for (int round = 1; round <= 2; ++round) {
        const int reports = arm_state().status_reports;
        connect_to(sim.device());
        // Dozens of flagged reports.
        QVERIFY(wait_until([&] { return arm_state().status_reports >= reports + 50; }, 5000));
        shown << QStringLiteral("路径越界");
        QCOMPARE(messages->texts(), shown);
        QCOMPARE(reported.load(), round);
        // Connecting again clears the flag, so the next report is shown again.
        window->form().pushButton_16->click();
        QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("连接"));
    }
}

void TestMainWindow::port_cannot_be_opened_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("held");
    QTest::newRow("no such port") << "/dev/no-such-port" << false;
    QTest::newRow("empty port list") << "" << false;
    QTest::newRow("held by another process") << "" << true;
}

void TestMainWindow::port_cannot_be_opened() {
    QFETCH(QString, port);
    QFETCH(bool, held);
    PtyPeer peer;
    QProcess holder;
    if (held) {
        // Another program that locks the port, as a second controller would.
        port = peer.device();
        holder.start("/usr/bin/python3", {"-c",
                                          "import fcntl, os, sys, time\n"
                                          "fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)\n"
                                          "fcntl.flock(fd, fcntl.LOCK_EX)\n"
                                          "print('held', flush=True)\n"
                                          "time.sleep(30)\n",
                                          port});
        QVERIFY(holder.waitForReadyRead(5000));
    }
    make_window({});
    window->form().comboBox->clear();
    if (!port.isEmpty())
        window->form().comboBox->addItem(port);
    window->form().pushButton_16->click();
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("打开串口失败")});
    QCOMPARE(window->form().pushButton_16->text(), QStringLiteral("连接"));
    QVERIFY(window->form().comboBox->isEnabled());
    QVERIFY(!window->receiver()->isRunning());
    if (held) {
        holder.kill();
        holder.waitForFinished();
    }
}

void TestMainWindow::ports_listed_in_character_order() {
    make_window({"COM3", "COM10", "COM2"});
    window->form().pushButton_15->click();
    QStringList listed;
    for (int i = 0; i < window->form().comboBox->count(); ++i)
        listed << window->form().comboBox->itemText(i);
    QCOMPARE(listed, (QStringList{"COM10", "COM2", "COM3"}));
    QCOMPARE(window->form().comboBox->currentText(), QStringLiteral("COM10"));
}

void TestMainWindow::no_port_keeps_the_entries_and_shows_one_message() {
    make_window({});
    shorten_startup_listing();
    window->form().comboBox->addItems({"COM7", "COM8"});
    // The message stays open past the start-up listing's time.
    messages->while_open = [](const QString&) { pause_for(5 * startup_listing_ms / 2); };
    // Returns once the listing, and the message shown from it, are over.
    QVERIFY(wait_until([&] { return listings > 0; }, 5000));
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("没有可用串口")});
    QCOMPARE(window->form().comboBox->count(), 2);
    QCOMPARE(listings, 1);
}

void TestMainWindow::refresh_press_replaces_the_startup_listing() {
    make_window({"COM1"});
    shorten_startup_listing();
    // Pressed before the start-up listing's time.
    window->form().pushButton_15->click();
    pause_for(2 * startup_listing_ms);
    QCOMPARE(listings, 1);
}

void TestMainWindow::close_confirmation_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<int>("answer");
    QTest::newRow("cancel while connected") << true << 0;
    QTest::newRow("quit while connected") << true << 1;
    QTest::newRow("quit with no port open") << false << 1;
}

void TestMainWindow::close_confirmation() {
    QFETCH(bool, connected);
    QFETCH(int, answer);
    ArmsimProcess sim;
    QVERIFY(sim.started());
    make_window({sim.device()});
    window->show();
    if (connected) {
        connect_to(sim.device());
        QVERIFY(sim.wait_for_frame(version_frame, 3000));
    }
    const int frames_before = sim.frame_hex().size();
    messages->queue_answers({answer});
    const bool closed = window->close();
    QCOMPARE(messages->texts(), QStringList{QStringLiteral("确定退出软件吗?")});
    QCOMPARE(closed, answer == 1);
    if (answer == 0) {
        QVERIFY(window->isVisible());
        QVERIFY(arm_state().sers()->is_open());
        QVERIFY(window->receiver()->isRunning());
        pause_for(300ms);
        QCOMPARE(sim.frame_hex().size(), frames_before);
    } else if (connected) {
        QVERIFY(sim.wait_for_frame(disconnect_frame, 3000));
        QCOMPARE(sim.frame_hex().last(), disconnect_frame); // no finish signal on quitting
        QVERIFY(!arm_state().sers()->is_open());
        QVERIFY(window->receiver()->isFinished());
    } else {
        pause_for(300ms);
        QVERIFY(sim.frame_hex().isEmpty());
    }
}

void TestMainWindow::title_from_the_version_name_data() {
    QTest::addColumn<QString>("version_name");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "update_1.0.3.zip"
                           << "Rozovoreziz 1.0.3";
    QTest::newRow("greedy capture") << "update_2.1.0.zip.update_x.zip"
                                    << "Rozovoreziz 2.1.0.zip.update_x";
    QTest::newRow("no match") << "firmware.bin"
                              << "Rozovoreziz";
}

void TestMainWindow::title_from_the_version_name() {
    QFETCH(QString, version_name);
    QFETCH(QString, title);
    QCOMPARE(title_for_version_name(version_name), title);
    write_version_file(version_name);
    make_window({});
    QCOMPARE(window->windowTitle(), title);
}

void TestMainWindow::escape_gives_zero() {
    const auto press_escape = [] {
        QTimer::singleShot(0, [] {
            if (QWidget* modal = QApplication::activeModalWidget())
                QTest::keyClick(modal, Qt::Key_Escape);
        });
    };
    press_escape();
    QCOMPARE(CloseWindow(QStringLiteral("确定退出软件吗?")).exec(), 0);
    press_escape();
    QCOMPARE(Calibrat().exec(), 0);
}

void TestMainWindow::couplet_buttons_are_exclusive() {
    make_window({});
    window->show();
    window->form().couplet_button(2)->click();
    window->form().couplet_button(4)->click();
    window->form().couplet_button(4)->click();
    int held = 0;
    for (int i = 0; i < 10; ++i)
        held += window->form().couplet_button(i)->isChecked() ? 1 : 0;
    QCOMPARE(held, 1);
    QVERIFY(window->form().couplet_button(4)->isChecked());
}

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double luminance(QColor c) {
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The text colour and the darkest and lightest backgrounds of a rendered button:
// the pixel colour met most often is the background behind the text line.
struct Rendered {
    QColor text;
    QColor background;
    bool checkered = false; // neighbouring background pixels alternate
};

Rendered render(QPushButton* button) {
    const QImage image = button->grab().toImage();
    const int y = image.height() / 2;
    QMap<QRgb, int> counts;
    for (int x = 2; x < image.width() - 2; ++x)
        ++counts[image.pixel(x, y)];
    Rendered r;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            r.background = QColor(it.key());
        }
    }
    // The text: the pixel of the middle rows farthest from the background.
    double farthest = 0;
    for (int row = y - 4; row <= y + 4; ++row) {
        for (int x = 2; x < image.width() - 2; ++x) {
            const QColor c(image.pixel(x, row));
            const double d = contrast(c, r.background);
            if (d > farthest) {
                farthest = d;
                r.text = c;
            }
        }
    }
    // A fill pattern alternates pixel by pixel along a row near the top edge.
    int changes = 0;
    for (int x = 4; x < 24; ++x)
        changes += image.pixel(x, 4) != image.pixel(x + 1, 4) ? 1 : 0;
    r.checkered = changes > 10;
    return r;
}

} // namespace

void TestMainWindow::couplet_buttons_readable() {
    make_window({});
    window->show();
    window->form().couplet_button(1)->click();
    for (const int i : {0, 1}) {
        const Rendered r = render(window->form().couplet_button(i));
        QVERIFY2(!r.checkered, qPrintable(QString::number(i)));
        // Normal text needs a contrast of at least 4.5 to 1.
        QVERIFY2(contrast(r.text, r.background) >= 4.5,
                 qPrintable(QStringLiteral("button %1: %2 on %3, %4")
                                .arg(i)
                                .arg(r.text.name(), r.background.name())
                                .arg(contrast(r.text, r.background))));
    }
}

void TestMainWindow::long_port_names_shown_whole() {
    const QString long_path =
        "/tmp/rozo-test/a/rather/long/folder/for/the/arm/simulator/armsim-port";
    make_window({long_path, "COM1"});
    window->show();
    window->form().pushButton_15->click();
    QComboBox* box = window->form().comboBox;
    QCOMPARE(box->currentText(), long_path);
    QCOMPARE(box->toolTip(), long_path);
    QCOMPARE(box->itemData(0, Qt::ToolTipRole).toString(), long_path);
    QCOMPARE(box->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("COM1"));
    QVERIFY(box->view()->minimumWidth() > box->view()->fontMetrics().horizontalAdvance(long_path));
    box->setCurrentIndex(1);
    QCOMPARE(box->toolTip(), QStringLiteral("COM1"));
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
