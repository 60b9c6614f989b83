// Choosing a couplet and the start sequence against the arm simulator (its
// core, in memory): the refusals, the devices query, the enable cycle, the
// bound of the wait for zero, and presses that come while the sequence waits.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "glyphs/couplet_table.h"
#include "job_window.h"
#include "link/command_catalogue.h"
#include "link/tx_packet.h"
#include "planning/line_estimate.h"
#include "tests/ui/job_phases.h"

#include <QFile>
#include <QTimer>

#include <map>
#include <memory>

using namespace std::chrono_literals;

class TestJobStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void start_refused_data();
    void start_refused();
    void no_sliding_table_data();
    void no_sliding_table();
    void couplet_choice();
    void couplet_refused_during_a_task();
    void upper_line_from_rest();
    void zero_not_reached_undoes_the_start();
    void presses_during_the_start_are_taken_at_once();
    void line_refused_before_anything_moves_data();
    void line_refused_before_anything_moves();
    void line_warnings_confirmed_or_cancelled_data();
    void line_warnings_confirmed_or_cancelled();
    void fields_greyed_while_read_only();
};

namespace {

// The operator types into a field (only typing counts as typed, not setText).
void type_into(QLineEdit* field, const QString& text) {
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
}

// The field's background where no text is drawn.
QRgb background_of(QLineEdit* field) {
    return field->grab().toImage().pixel(field->width() - 4, field->height() / 2);
}

// The job's pauses between showing a character's stroke text and writing it,
// recorded on the job's thread.
class PauseRecord {
public:
    void showing(int index) {
        QMutexLocker lock(&mutex);
        shown_index = index;
    }
    void shown() {
        QMutexLocker lock(&mutex);
        if (shown_index >= 0)
            shown_at[shown_index] = Clock::now();
    }
    void writing(int index) {
        QMutexLocker lock(&mutex);
        if (shown_at.count(index) && first < 0)
            first =
                std::chrono::duration<double, std::milli>(Clock::now() - shown_at[index]).count();
    }
    // The first pause seen in ms; -1 before.
    double first_ms() const {
        QMutexLocker lock(&mutex);
        return first;
    }

private:
    using Clock = std::chrono::steady_clock;
    mutable QMutex mutex;
    int shown_index = -1;
    std::map<int, Clock::time_point> shown_at;
    double first = -1;
};

} // namespace

void TestJobStart::initTestCase() {
    QFile::remove("test.log");
    install_log_files({QDir::current().absoluteFilePath("test.log")});
}

void TestJobStart::start_refused_data() {
    QTest::addColumn<bool>("connected");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QString>("message");
    QTest::newRow("link down") << false << true << "请先连接机械臂";
    QTest::newRow("no couplet") << true << false << "请先选择对联";
}

void TestJobStart::start_refused() {
    QFETCH(bool, connected);
    QFETCH(bool, chosen);
    QFETCH(QString, message);
    MemoryJobWindow w;
    if (connected)
        QVERIFY(w.connect_arm());
    if (chosen)
        w.window->form().pushButton->click();
    w.mark();
    w.window->form().pushButton_17->click();
    QCOMPARE(w.messages->texts(), QStringList{message});
    // Nothing went out: without a link nothing can.
    QCOMPARE(connected ? w.story_of_all_sent() : w.story(), QStringList());
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
}

void TestJobStart::no_sliding_table_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("advance_ms"); // the wait clock moved on once the wait is under way
    QTest::addColumn<int>("min_ms");     // the press's time, by the wait clock
    QTest::addColumn<int>("max_ms");
    QTest::newRow("devices without the table")
        << (quick_arm + QStringList{"--device-ids", "0,0,0"}) << 0 << 0 << 1000;
    // A reply with a failing status leaves the list empty: the wait runs its
    // 50 tests, 5 s by the wait clock.
    QTest::newRow("no usable devices reply")
        << (quick_arm + QStringList{"--devices-status", "1"}) << 4500 << 4700 << 6500;
}

void TestJobStart::no_sliding_table() {
    QFETCH(QStringList, options);
    QFETCH(int, advance_ms);
    QFETCH(int, min_ms);
    QFETCH(int, max_ms);
    MemoryJobWindow w(options);
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.mark();
    const wait_clock::ResetOnExit reset_clock;
    // Once the query is out (the wait's bound runs from before it), the wait clock moves on.
    QTimer mover;
    connect(&mover, &QTimer::timeout, &mover, [&] {
        if (!w.story().contains("devices?"))
            return;
        mover.stop();
        wait_clock::advance(std::chrono::milliseconds(advance_ms));
    });
    if (advance_ms > 0)
        mover.start(5);
    const std::chrono::milliseconds pressed = wait_clock::now();
    w.window->form().pushButton_17->click();
    // The sequence runs off the GUI thread: the press returns at once.
    QVERIFY(wait_until([&] { return !w.messages->texts().isEmpty(); }, 10000));
    const qint64 elapsed = (wait_clock::now() - pressed).count();
    QVERIFY2(elapsed >= min_ms && elapsed < max_ms, qPrintable(QString::number(elapsed)));
    QCOMPARE(w.messages->texts(), QStringList{"没有检查到滑动台"});
    QVERIFY(arm_state().id_list().empty());
    QCOMPARE(w.story(), QStringList{"devices?"});
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(wait_until([&] { return !w.job_running(); }, 2000));
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
}

void TestJobStart::couplet_choice() {
    MemoryJobWindow w(quick_arm, GlyphFixture::Kind::small, {14});
    w.window->form().pushButton->click();
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[0].glyph_ids);
    QVERIFY(w.window->job_state().phase() == JobPhase::upper_next);
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), GlyphFixture::small_text(1));
    // Glyph 14, the first of couplet 2, has no file: the choice is made, the text stays.
    w.window->form().pushButton_2->click();
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[1].glyph_ids);
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), GlyphFixture::small_text(1));
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestJobStart::couplet_refused_during_a_task() {
    MemoryJobWindow w;
    w.window->form().pushButton_2->click();
    put_task_under_way(w.window->job_state());
    w.window->form().pushButton_3->click();
    QCOMPARE(w.messages->texts(), QStringList{"正在执行任务中"});
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[1].glyph_ids);
    // The button held down is the couplet that is written, not the one refused.
    QVERIFY(w.window->form().pushButton_2->isChecked() &&
            !w.window->form().pushButton_3->isChecked());
    // Once the task has ended, the refused couplet can be chosen.
    w.window->job_state().reset();
    w.window->form().pushButton_3->click();
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[2].glyph_ids);
    QVERIFY(w.window->form().pushButton_3->isChecked() &&
            !w.window->form().pushButton_2->isChecked());
    // A typed couplet, chosen without a button, holds none down.
    QVERIFY(w.window->couplets().get_couplet({1, 2, 3}, 2, true));
    for (int i = 0; i < couplet_count; ++i)
        QVERIFY(!w.window->form().couplet_button(i)->isChecked());
}

void TestJobStart::upper_line_from_rest() {
    MemoryJobWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.mark();
    w.window->form().pushButton_17->click();
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("暂停"));
    QVERIFY(w.fields_read_only());
    QVERIFY(w.job_running());
    WriteWord* job = w.window->job().writing_job();
    QCOMPARE(job->glyphs(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    // The pause before writing: from the stroke text shown to the paths' step,
    // on the job's thread (the record outlives this function, as the job may).
    const auto pauses = std::make_shared<PauseRecord>();
    connect(
        job, &WriteWord::step_begun, job,
        [pauses](int index, int step) {
            if (step == static_cast<int>(WriteStep::table_out))
                pauses->showing(index);
            if (step == static_cast<int>(WriteStep::writing))
                pauses->writing(index);
        },
        Qt::DirectConnection);
    connect(
        job, &WriteWord::write_info, job, [pauses] { pauses->shown(); }, Qt::DirectConnection);
    QVERIFY(w.wait_story_has("c1", 3000));
    QCOMPARE(w.story().mid(0, 6), (QStringList{"devices?", "table enable 0", "table enable 1",
                                               "zero", "table at zero?", "c1"}));
    // Enable on follows enable off after the 1 s pause.
    double off = -1, on = -1;
    for (const LoggedFrame& f : w.sim.frames()) {
        if (frame_story::word(f.hex) == "table enable 0")
            off = f.seconds;
        if (frame_story::word(f.hex) == "table enable 1")
            on = f.seconds;
    }
    QVERIFY2(on - off >= 0.95 && on - off < 1.5, qPrintable(QString::number(on - off)));
    QVERIFY(wait_until([&] { return pauses->first_ms() >= 0; }, 5000));
    QVERIFY2(pauses->first_ms() >= 195 && pauses->first_ms() < 300,
             qPrintable(QString::number(pauses->first_ms())));
    QCOMPARE(w.messages->texts(), QStringList());
}

void TestJobStart::zero_not_reached_undoes_the_start() {
    MemoryJobWindow w;
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    // Away from zero, and held as the return to zero arrives: the arm never gets back.
    TxPacket(*point_movement_packet(3, 0, -247, 84, 0, 0, 0));
    QVERIFY(wait_until([] { return arm_state().reported_z() == "84.00"; }, 5000));
    w.sim.hold_when([](const QString& hex) { return frame_story::word(hex) == "zero"; });
    w.window->form().pushButton->click();
    w.mark();
    // Once the wait for zero is under way, the wait clock moves on by most of
    // the 30 s bound (timers run only in the pauses of the press's waits).
    const wait_clock::ResetOnExit reset_clock;
    QTimer mover;
    connect(&mover, &QTimer::timeout, &mover, [&] {
        if (!w.story().contains("zero"))
            return;
        mover.stop();
        wait_clock::advance(29500ms);
    });
    mover.start(5);
    const std::chrono::milliseconds pressed = wait_clock::now();
    w.window->form().pushButton_17->click();
    QVERIFY(wait_until([&] { return !w.messages->texts().isEmpty(); }, 10000));
    const qint64 elapsed = (wait_clock::now() - pressed).count();
    QVERIFY(!mover.isActive());
    QVERIFY2(elapsed >= 30000 && elapsed < 31500, qPrintable(QString::number(elapsed)));
    QCOMPARE(w.messages->texts(), QStringList{"机械臂未回到零点"});
    QCOMPARE(w.story(), (QStringList{"devices?", "table enable 0", "table enable 1", "zero"}));
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(w.fields_writable());
    QVERIFY(wait_until([&] { return !w.job_running(); }, 2000));
    QVERIFY(w.window->job_state().phase() == JobPhase::upper_next);
}

void TestJobStart::presses_during_the_start_are_taken_at_once() {
    MemoryJobWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.mark();
    // During the enable cycle's pause: another couplet, then end.
    w.window->job().enable_pause_at_start = 400ms;
    w.window->form().pushButton_17->click();
    QVERIFY(w.job_running());
    QVERIFY(w.wait_story_has("table enable 0", 3000));
    w.window->form().pushButton_2->click();
    w.window->form().pushButton_19->click();
    // Taken at once: the stop, finish, the arm and the table home; the sequence
    // goes no further, ended by the press within its pause.
    QVERIFY(w.job_ended_by_the_press());
    QVERIFY(!w.job_running());
    QVERIFY(w.wait_story_ends("table zero", 2000));
    QTest::qWait(300);
    QCOMPARE(w.story(),
             (QStringList{"devices?", "table enable 0", "c4", "c5", "zero", "table zero"}));
    // The couplet came while the couplet was under way: refused; nothing asked before end.
    QCOMPARE(w.messages->texts(), QStringList{"正在执行任务中"});
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[0].glyph_ids);
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
    QVERIFY(w.fields_writable());
}

void TestJobStart::line_refused_before_anything_moves_data() {
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<QString>("ink_typed"); // empty: not typed
    QTest::addColumn<QString>("message");
    // The sixth character of a seven-character line lies at 1250.
    QTest::newRow("spacing 250") << "250"
                                 << ""
                                 << "滑动台范围在0-1200";
    QTest::newRow("spacing no number") << "abc"
                                       << ""
                                       << "滑动台距离须为数字";
    QTest::newRow("ink stone of two numbers") << "150"
                                              << "-7.39 -237.91"
                                              << "砚台位置须为三个数：x y z";
    QTest::newRow("ink stone with a word") << "150"
                                           << "-7.39 y 91"
                                           << "砚台位置须为三个数：x y z";
}

void TestJobStart::line_refused_before_anything_moves() {
    QFETCH(QString, spacing);
    QFETCH(QString, ink_typed);
    QFETCH(QString, message);
    MemoryJobWindow w;
    QVERIFY(w.connect_arm());
    w.window->form().pushButton_4->click();
    w.window->form().lineEdit_2->setText(spacing);
    if (!ink_typed.isEmpty())
        type_into(w.window->form().lineEdit_4, ink_typed);
    w.mark();
    w.window->form().pushButton_17->click();
    QTest::qWait(300);
    QCOMPARE(w.messages->texts(), QStringList{message});
    QCOMPARE(w.story(), QStringList());
    QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
    QVERIFY(w.fields_writable());
    QVERIFY(!w.window->job().writing_job() && !w.window->job_state().task_in_progress());
    QCOMPARE(arm_state().lnkstone_position2(), (QStringList{"-7.39", "-237.91", "91.22"}));
}

void TestJobStart::line_warnings_confirmed_or_cancelled_data() {
    QTest::addColumn<QString>("down_height");
    QTest::addColumn<QString>("ink_typed"); // empty: not typed
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("ink_move"); // the job's first move when it starts
    const QString air = "下降高度144.00不低于零点高度144，笔将悬空写字，确定开始吗?";
    const QString paper = "砚台位置0 -350 90在纸面上方，确定开始吗?";
    QTest::newRow("down height at zero, cancelled") << "144.00"
                                                    << "" << air << 0 << "";
    QTest::newRow("down height at zero, confirmed") << "144.00"
                                                    << "" << air << 1 << "to -7.39 -237.91 91.22";
    QTest::newRow("ink stone typed over the paper, cancelled") << "85.30"
                                                               << "0 -350 90" << paper << 0 << "";
    QTest::newRow("ink stone typed over the paper, confirmed")
        << "85.30"
        << "0  -350 90" << paper << 1 << "to 0 -350 90";
    // A typed position beside the paper is taken over without a question.
    QTest::newRow("ink stone typed beside the paper") << "85.30"
                                                      << " -7.4 -238 91 "
                                                      << "" << 1 << "to -7.4 -238 91";
}

void TestJobStart::line_warnings_confirmed_or_cancelled() {
    QFETCH(QString, down_height);
    QFETCH(QString, ink_typed);
    QFETCH(QString, question);
    QFETCH(int, answer);
    QFETCH(QString, ink_move);
    MemoryJobWindow w;
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.window->form().lineEdit->setText(down_height);
    if (!ink_typed.isEmpty())
        type_into(w.window->form().lineEdit_4, ink_typed);
    w.messages->queue_answers({answer});
    w.mark();
    w.window->form().pushButton_17->click();
    QCOMPARE(w.messages->texts(), question.isEmpty() ? QStringList() : QStringList{question});
    if (answer == 0) {
        QTest::qWait(300);
        QCOMPARE(w.story(), QStringList());
        QVERIFY(!w.window->job().writing_job());
        QCOMPARE(w.window->form().pushButton_17->text(), QStringLiteral("开始"));
        return;
    }
    QVERIFY(w.job_running());
    QVERIFY(w.wait_story_has(ink_move, 5000));
    if (!ink_typed.isEmpty()) {
        // Taken over as taught, shown from its start.
        const QString taught = ink_move.mid(3);
        QCOMPARE(arm_state().lnkstone_position2().join(' '), taught);
        QCOMPARE(w.window->form().lineEdit_4->text(), taught);
        QCOMPARE(w.window->form().lineEdit_4->cursorPosition(), 0);
    }
}

void TestJobStart::fields_greyed_while_read_only() {
    MemoryJobWindow w(slow_arm);
    w.drop_fixed_pauses();
    w.window->show();
    QLineEdit* const fields[] = {w.window->form().lineEdit, w.window->form().lineEdit_2,
                                 w.window->form().lineEdit_3, w.window->form().lineEdit_4};
    const QRgb writable = background_of(w.window->form().lineEdit);
    QVERIFY(w.connect_arm());
    w.window->form().pushButton->click();
    w.window->form().pushButton_17->click();
    QVERIFY(w.job_running());
    for (QLineEdit* field : fields) {
        QVERIFY(field->isReadOnly());
        QCOMPARE(field->toolTip(), QStringLiteral("写字任务进行中不能修改，按“结束”后可修改"));
        QVERIFY(background_of(field) != writable);
    }
    // End is taken during the slow ink-stone move (not during a table wait).
    QVERIFY(w.wait_story_has("to -7.39 -237.91 91.22", 10000));
    w.window->form().pushButton_19->click();
    // Mid-line, end asks first (the recorder agrees).
    QCOMPARE(w.messages->texts().size(), 1);
    QVERIFY(w.messages->texts().first().startsWith(QStringLiteral("结束写字？")));
    QVERIFY(w.fields_writable());
    for (QLineEdit* field : fields) {
        QCOMPARE(field->toolTip(), QString());
        QCOMPARE(background_of(field), writable);
    }
}

QTEST_MAIN(TestJobStart)
#include "test_job_start.moc"
