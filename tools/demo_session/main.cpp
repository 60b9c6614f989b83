// demo_session [--port NAME] [--screenshots DIR] [--idle-seconds N]
//
// Runs the controller's main window under whatever platform Qt is given
// (offscreen without a display): lists the ports, connects to the arm,
// waits, disconnects and quits, saving screenshots on the way. With
// --idle-seconds it stays connected that long and prints the process's CPU use.
// With --update [--programs DIR] it runs the software update checks instead.
// With --firmware it updates the arm's firmware instead. With --couplet N
// [--lines K] it writes couplet N while connected (--literal-polling: the
// waits poll without wakeups). With --upper TEXT --lower TEXT it types that
// couplet into "自定义对联…" and writes both its lines; --scroll TEXT, --size N,
// --scroll-size N, --square upright|diamond, --square-size N, --recipient TEXT and
// --name TEXT type the rest of a set (--scroll alone: the scroll by itself).
// With --stall-at K --arm-pid PID it stops the simulator while character K of
// couplet N's upper line is drawn and goes on after the stall.
#include "base/logging.h"
#include "base/polling_wait.h"
#include "firmware_session.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "scripted_presenter.h"
#include "software_update_session.h"
#include "ui/main_window.h"
#include "writing_session.h"

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QPushButton>
#include <QTextStream>
#include <QToolTip>

#include <chrono>
#include <sys/resource.h>

using namespace std::chrono_literals;

namespace {

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

void say(const QString& text) {
    QTextStream(stdout) << text << Qt::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    install_log_files({QStringLiteral("test.log"), QStringLiteral("error.log")});
    arm_state().reset();
    QApplication app(argc, argv);
    QToolTip::setFont(QFont(QStringLiteral("黑体"), 10));

    QCommandLineParser parser;
    parser.addOptions({{"port", "Port to pick in the port box.", "name"},
                       {"screenshots", "Folder for screenshots.", "dir"},
                       {"idle-seconds", "Stay connected this long and report CPU use.", "s"}});
    parser.addOptions({{"update", "Run the software update checks and hand over."},
                       {"programs", "Folder of the updater to start.", "dir"}});
    parser.addOption({"firmware", "Update the arm's firmware through the menu."});
    parser.addOptions({{"couplet", "Write this couplet (1-10) once connected.", "n"},
                       {"lines", "Lines of the couplet to write (1 or 2).", "k", "2"},
                       {"literal-polling", "Waits poll without wakeups."}});
    parser.addOptions({{"upper", "Type this upper line and write the couplet.", "text"},
                       {"lower", "The typed couplet's lower line.", "text"}});
    parser.addOptions({{"scroll", "The horizontal scroll of the typed set.", "text"},
                       {"size", "The lines' character size.", "n", "120"},
                       {"scroll-size", "The scroll's character size.", "n", "120"},
                       {"square", "A 福 square: upright or diamond.", "how"},
                       {"square-size", "The square's character size.", "n", "80"},
                       {"recipient", "The inscription's recipient.", "text"},
                       {"name", "The writer's name in the inscription.", "text"}});
    parser.addOptions({{"stall-at", "Stop the arm at this character (1-7).", "k"},
                       {"arm-pid", "Process id of the arm simulator.", "pid"}});
    parser.addHelpOption();
    parser.process(app);
    const QString shots = parser.value("screenshots");
    set_message_presenter(scripted_presenter(shots));

    if (parser.isSet("update"))
        return software_update_session(app, shots, parser.value("programs"));
    if (parser.isSet("firmware"))
        return firmware_session(app, parser.value("port"), shots);

    MainWindow window;
    window.show();
    pause_for(2000ms); // the port listing runs 1.5 s after start
    if (parser.isSet("port")) {
        const int index = window.form().comboBox->findText(parser.value("port"));
        if (index < 0) {
            say(QStringLiteral("port %1 is not in the port box").arg(parser.value("port")));
            return 1;
        }
        window.form().comboBox->setCurrentIndex(index);
    }
    save_shot(&window, shots, QStringLiteral("1-ports-listed"));

    window.form().pushButton_16->click();
    pause_for(1500ms);
    const bool connected = arm_state().ping_flag && !window.receiver()->stop_request();
    say(QStringLiteral("connected: %1, firmware code %2")
            .arg(connected ? "yes" : "no")
            .arg(arm_state().vcode.load()));
    save_shot(&window, shots, QStringLiteral("2-connected"));

    bool wrote = true;
    if (parser.isSet("couplet") && parser.isSet("stall-at")) {
        wrote = connected && write_through_a_stall(window, parser.value("couplet").toInt(),
                                                   parser.value("stall-at").toInt(),
                                                   parser.value("arm-pid").toLongLong(), shots);
    } else if (parser.isSet("couplet")) {
        set_wait_wakeups(!parser.isSet("literal-polling"));
        wrote = connected && write_couplet(window, parser.value("couplet").toInt(),
                                           parser.value("lines").toInt(), shots);
    } else if (parser.isSet("upper") || parser.isSet("scroll") || parser.isSet("square")) {
        TypedSet set;
        set.scroll = parser.value("scroll");
        set.size = parser.value("size").toInt();
        set.scroll_size = parser.value("scroll-size").toInt();
        set.square_size = parser.value("square-size").toInt();
        set.square = parser.value("square") == QLatin1String("diamond")   ? 2
                     : parser.value("square") == QLatin1String("upright") ? 1
                                                                          : 0;
        set.recipient = parser.value("recipient");
        set.name = parser.value("name");
        wrote = connected && write_typed_couplet(window, parser.value("upper"),
                                                 parser.value("lower"), shots, set);
    }

    if (parser.isSet("idle-seconds")) {
        const double seconds = parser.value("idle-seconds").toDouble();
        const double before = cpu_seconds();
        pause_for(std::chrono::milliseconds(static_cast<int>(seconds * 1000)));
        const double used = cpu_seconds() - before;
        if (window.receiver()->stop_request()) {
            say(QStringLiteral("the link was lost during the idle period"));
            return 1;
        }
        say(QStringLiteral("idle-cpu: %1 % of one core").arg(100.0 * used / seconds, 0, 'f', 2));
    }

    window.form().pushButton_16->click();
    pause_for(300ms);
    save_shot(&window, shots, QStringLiteral("3-disconnected"));
    window.close();
    return connected && wrote ? 0 : 1;
}
