// Going on after a stall, against the arm simulator: the line stops in the
// middle of its third character (the arm hangs up or falls silent), another
// arm is connected, and the line goes on from that character, once when the
// reconnect offers it and once from the couplet menu. What the second arm
// receives from that character on is what a whole line sends from it on, and
// the two arms' sheets together hold every character of the line once.
#include "base/logging.h"
#include "glyphs/couplet_table.h"
#include "tests/ui/job_window.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

#include <signal.h>

namespace {

constexpr int stall_at = 2; // the third character

// The frames from the n-th (from 0) character cycle's run signal on; each cycle
// sends its run signal twice.
QStringList from_character(const QStringList& hex, int n) {
    int runs = 0;
    for (int i = 0; i < hex.size(); ++i)
        if (frame_story::word(hex[i]) == QLatin1String("c1") && runs++ == 2 * n)
            return hex.mid(i);
    return {};
}

// The path packets among the frames, exactly.
QStringList path_frames(const QStringList& hex) {
    QStringList paths;
    for (const QString& frame : hex)
        if (frame_story::bytes_of(frame).value(3) == 70)
            paths << frame;
    return paths;
}

// Whether a sheet of one strip has ink in the band of character i (spacing 150,
// the small glyphs well inside the writing area, so the strip starts at -440).
bool has_ink_at(const QImage& sheet, int i) {
    const int top = 40 + (150 * i) * 2, bottom = top + 150 * 2;
    int dark = 0;
    for (int y = top; y < std::min(bottom, sheet.height()); ++y)
        for (int x = 0; x < sheet.width(); ++x)
            dark += qGray(sheet.pixel(x, y)) < 60;
    return dark > 10;
}

} // namespace

class TestJobResume : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void continue_after_a_stall_data();
    void continue_after_a_stall();

private:
    QStringList whole_line;
};

// What a whole upper line sends, on an arm that never fails.
void TestJobResume::initTestCase() {
    QFile::remove("test.log");
    install_log_files({QDir::current().absoluteFilePath("test.log")});
    JobWindow w(quickest_arm);
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.mark();
    w.window->form().pushButton_17->click();
    QVERIFY(wait_until(
        [&] { return w.window->job_state().phase() == JobPhase::lower_next && !w.job_running(); },
        60000));
    whole_line = w.sim.frame_hex();
}

void TestJobResume::continue_after_a_stall_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("from_menu");
    QTest::newRow("hang-up, offered at the reconnect") << int(SIGKILL) << false;
    QTest::newRow("silence, from the menu") << int(SIGSTOP) << true;
}

void TestJobResume::continue_after_a_stall() {
    QFETCH(int, signal);
    QFETCH(bool, from_menu);
    QTemporaryDir sheets;
    const QString first_sheet = sheets.filePath("first.png"),
                  second_sheet = sheets.filePath("second.png");
    // A quick arm that stalls as the third character's path starts (each small
    // glyph is one path): the line is caught there however loaded the machine.
    JobWindow w(quickest_arm + QStringList{"--stall-at-path", QString::number(stall_at + 1),
                                           "--sheet", first_sheet});
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    QAction* go_on = w.window->preview().continue_action();
    QVERIFY(go_on && !go_on->isEnabled());
    w.window->form().pushButton->click();
    w.window->form().pushButton_17->click();
    const WritingView& view = *w.window->preview().writing_view_widget();
    // The fault comes while the arm stands at the third character's path.
    QVERIFY(wait_until(
        [&] {
            return view.current_character() == stall_at &&
                   view.current_step() == WriteStep::writing &&
                   path_frames(w.sim.frame_hex()).size() >= 3 * (stall_at + 1);
        },
        60000));
    // The simulator writes its sheet on a thread of its own after each
    // character: the fault waits until the finished characters are on it.
    QVERIFY(wait_until([&] { return has_ink_at(QImage(first_sheet), stall_at - 1); }, 5000));
    const auto simulator = static_cast<pid_t>(w.sim.process_id());
    QCOMPARE(::kill(simulator, signal), 0);

    // Stalled: the line remembered at its third character, the menu entry offered.
    QVERIFY(wait_until([&] { return go_on->isEnabled(); }, 6000));
    QVERIFY(w.window->job_state().phase() == JobPhase::stalled &&
            w.window->job_state().line() == JobLine::upper);
    QVERIFY2(view.progress_text().contains(QStringLiteral("上联在第3字“城”处中断")),
             qPrintable(view.progress_text()));
    // The time the line took so far stands still while it is stalled.
    const double spent_before = view.spent_seconds();
    QVERIFY(spent_before > 0);
    QVERIFY(wait_until(
        [&] { return w.window->form().pushButton_16->text() == QStringLiteral("连接"); }, 3000));

    QCOMPARE(view.spent_seconds(), spent_before);
    ArmsimProcess second(quickest_arm + QStringList{"--sheet", second_sheet});
    QVERIFY(second.started());
    const QString device = second.device();
    w.window->connection().list_ports = [device] { return QStringList{device}; };
    w.window->connection().refresh();
    const int before = w.messages->texts().size();
    if (from_menu)
        w.messages->queue_answers({0}); // the offer at the reconnect declined
    w.window->form().pushButton_16->click();
    QVERIFY(arm_state().ping_flag);
    const QString question = QStringLiteral("上联在第3字“城”处中断，从中断处继续？");
    QVERIFY(w.messages->wait_for(before + 1, 3000));
    QCOMPARE(w.messages->texts().last(), question);
    if (from_menu) {
        QVERIFY(!w.job_running() && go_on->isEnabled());
        go_on->trigger();
        QVERIFY(w.messages->wait_for(before + 2, 3000));
        QCOMPARE(w.messages->texts().last(), question);
    }
    QVERIFY(w.job_running());
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("暂停"));
    QVERIFY(!go_on->isEnabled());
    // The line's time goes on from what its first part took.
    QVERIFY2(view.spent_seconds() >= spent_before,
             qPrintable(QStringLiteral("%1 after %2").arg(view.spent_seconds()).arg(spent_before)));

    // The line goes on to its end; the lower line comes next as usual.
    QVERIFY(wait_until([&] { return view.line().name == QStringLiteral("下联"); }, 60000));
    QCOMPARE(w.window->job_state().phase(), JobPhase::lower_next);
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    // The whole line's time, both parts: "上联写完，用时 m:ss".
    const QRegularExpressionMatch took =
        QRegularExpression(QStringLiteral("上联写完，用时 (\\d+):(\\d\\d)"))
            .match(view.progress_text());
    QVERIFY2(took.hasMatch(), qPrintable(view.progress_text()));
    QVERIFY(took.captured(1).toInt() * 60 + took.captured(2).toInt() >= spent_before);

    // Started as from rest (the enable cycle), the table sent home, then the
    // frames of a whole line from the third character on.
    const QStringList received = second.frame_hex();
    const QStringList prelude =
        frame_story::story(received.mid(0, received.size() - from_character(received, 0).size()));
    QVERIFY2(prelude.contains("table enable 0") && prelude.contains("table enable 1") &&
                 prelude.contains("table zero") && prelude.contains("zero"),
             qPrintable(prelude.join(" | ")));
    const QStringList continued = from_character(received, 0);
    const QStringList expected = from_character(whole_line, stall_at);
    QVERIFY(!expected.isEmpty());
    QCOMPARE(frame_story::story(continued), frame_story::story(expected));
    QCOMPARE(path_frames(continued), path_frames(expected));

    // The first arm's sheet holds the characters it finished, the second's the
    // rest: each character once.
    QImage first(first_sheet), last;
    QVERIFY(!first.isNull());
    QVERIFY(wait_until(
        [&] {
            last = QImage(second_sheet);
            return !last.isNull() && has_ink_at(last, upper_line_length - 1);
        },
        5000));
    for (int i = 0; i < upper_line_length; ++i)
        QVERIFY2(has_ink_at(first, i) != has_ink_at(last, i),
                 qPrintable(QStringLiteral("character %1: %2 and %3")
                                .arg(i + 1)
                                .arg(has_ink_at(first, i))
                                .arg(has_ink_at(last, i))));
    QVERIFY(has_ink_at(first, stall_at - 1) && !has_ink_at(first, stall_at));

    w.window->form().pushButton_19->click();
    ::kill(simulator, SIGKILL); // a stopped simulator would not end on request
}

QTEST_MAIN(TestJobResume)
#include "test_job_resume.moc"
