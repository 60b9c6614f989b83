// The writing job against the arm simulator: a whole line end to end on the
// armsim program (the character cycle's frames in order), and on its core in
// memory the line flags and task_over, the spacing and its range, a missing
// stroke file, cancellation, a sliding table that never answers and a lost link.
#include "base/logging.h"
#include "base/wait_clock.h"
#include "frame_story.h"
#include "glyph_fixture.h"
#include "glyphs/couplet_table.h"
#include "job/write_word.h"
#include "link/arm_state.h"
#include "link/data_receive.h"
#include "link/link_commands.h"
#include "link/serial_port.h"
#include "tests/support/armsim_process.h"
#include "tests/support/memory_arm.h"
#include "tests/support/message_recorder.h"
#include "tests/support/notice_recorder.h"
#include "tests/support/waiting.h"

#include <QElapsedTimer>
#include <QFile>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using frame_story::character_cycle;
using frame_story::story;

namespace {

// A relative movement starts from the latest report before its command, so
// the waits hold however far the arm moves between two reports: 16 units at
// 16000 units a second and 1000 reports a second. The table is in place at
// once. The arm's speed is not what these tests test.
const QStringList fast_arm{"--rate", "1000", "--speed", "16000", "--table-time", "0"};
// As quick, with a table that takes 0.05 s: it is still on its way at the first
// in-position query, so the wait queries again.
const QStringList fast_arm_slower_table{"--rate", "1000",         "--speed",
                                        "16000",  "--table-time", "0.05"};

// Which arm a test runs against.
enum class Arm { memory, program };

std::vector<int> upper_line(int couplet) {
    const std::vector<int>& ids = couplet_table()[couplet - 1].glyph_ids;
    return {ids.begin(), ids.begin() + upper_line_length};
}

int strokes_of(int glyph) {
    return cut_strokes(read_stroke_file(glyph)).size();
}

// The story of a whole line that ran to its end.
QStringList line_story(const std::vector<int>& glyphs, double spacing) {
    QStringList words{"table at zero?"};
    for (size_t i = 0; i < glyphs.size(); ++i)
        words << character_cycle(QString::number(spacing * i), strokes_of(glyphs[i]));
    return words;
}

} // namespace

class TestWriteWord : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void upper_line_of_couplet_1_in_order();
    void lower_line_of_couplet_10();
    void spacing_and_the_table_range_data();
    void spacing_and_the_table_range();
    void missing_third_stroke_file();
    void cancel_during_the_completion_wait();
    void table_that_never_answers_ends_the_job_data();
    void table_that_never_answers_ends_the_job();
    void lost_link_ends_the_job();
    void command_not_sent_stalls_the_line_data();
    void command_not_sent_stalls_the_line();
    void follows_the_dip_plan();

private:
    // Starts the simulator, opens the port on it and starts the receiver.
    void connect_arm(const QStringList& options = fast_arm, Arm arm = Arm::memory);
    // A job for the glyphs with the given spacing text, its task_over counted.
    void make_job(const std::vector<int>& glyphs, const QString& spacing = "150");
    QList<LoggedFrame> frames() const { return program ? program->frames() : sim->frames(); }
    QStringList frame_hex() const { return program ? program->frame_hex() : sim->frame_hex(); }
    // The story of everything the arm received.
    QStringList received() const { return story(frame_hex()); }
    // How many in-position queries the table has had.
    int table_queries() const {
        int queries = 0;
        for (const QString& hex : frame_hex())
            queries += frame_story::word(hex) == QLatin1String("table in place?");
        return queries;
    }
    // The job has ended and its last signal (task over, or stalled) is in.
    bool ended_and_reported() const { return job->isFinished() && task_overs + stalls.size() > 0; }
    bool last_frame_is_a_path_end() const {
        const QStringList frames = frame_hex();
        if (frames.isEmpty())
            return false;
        const QList<int> b = frame_story::bytes_of(frames.last());
        return b.size() > 5 && b[3] == 70 && b[4] == 4 && b[5] == 3;
    }

    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MemoryArm> sim;
    std::unique_ptr<ArmsimProcess> program; // the end-to-end test's arm
    std::shared_ptr<SerialPort> port;
    std::unique_ptr<DataReceive> receiver;
    std::unique_ptr<WriteWord> job;
    int task_overs = 0;
    QList<int> stalls; // the characters the job stalled at
    QStringList infos;
};

void TestWriteWord::initTestCase() {
    QFile::remove("test.log");
    install_log_files({QDir::current().absoluteFilePath("test.log")});
}

void TestWriteWord::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    task_overs = 0;
    infos.clear();
}

void TestWriteWord::cleanup() {
    job.reset(); // cancels and joins
    if (receiver) {
        receiver->flag_change();
        QVERIFY(wait_until([&] { return !receiver->isRunning(); }, 5000));
    }
    receiver.reset();
    if (port)
        port->close();
    port.reset();
    sim.reset();
    program.reset();
    messages.reset();
    arm_state().reset();
}

void TestWriteWord::connect_arm(const QStringList& options, Arm arm) {
    QString device;
    if (arm == Arm::program) {
        program = std::make_unique<ArmsimProcess>(options);
        QVERIFY(program->started());
        device = program->device();
    } else {
        sim = std::make_unique<MemoryArm>(options);
        QVERIFY(sim->started());
        device = sim->device();
    }
    port = open_serial_port(device);
    arm_state().set_sers(port);
    arm_state().ping_flag = true;
    receiver = std::make_unique<DataReceive>(arm_state());
    receiver->start_receiving();
    QVERIFY(wait_until([] { return arm_state().reported_position()[1] == "-247.00"; }, 3000));
}

void TestWriteWord::make_job(const std::vector<int>& glyphs, const QString& spacing) {
    job = std::make_unique<WriteWord>(
        glyphs, [] { return QStringLiteral("85.30"); }, [spacing] { return spacing; });
    job->set_link_lost(&receiver->stop_request());
    connect(job.get(), &WriteWord::task_over, this, [this] { ++task_overs; });
    stalls.clear();
    connect(job.get(), &WriteWord::stalled, this, [this](int character) { stalls << character; });
    connect(job.get(), &WriteWord::write_info, this, [this](const QString& t) { infos << t; });
}

// End to end: the armsim program on a pty, the installed stroke files.
void TestWriteWord::upper_line_of_couplet_1_in_order() {
    GlyphFixture glyphs(GlyphFixture::Kind::installed);
    connect_arm(fast_arm, Arm::program);
    const std::vector<int> line = upper_line(1);
    make_job(line);
    job->start();
    QVERIFY(wait_until([&] { return ended_and_reported(); }, 120000));
    // The program logs each frame as it reads it: the last ones may still be on the line.
    QTRY_COMPARE_WITH_TIMEOUT(received(), line_story(line, 150), 5000);
    QCOMPARE(task_overs, 1);
    QVERIFY(job->line_finished());
    QCOMPARE(infos.size(), 7);
    QCOMPARE(infos.first(), read_stroke_file(1));
    QCOMPARE(messages->texts(), QStringList());
}

void TestWriteWord::lower_line_of_couplet_10() {
    GlyphFixture glyphs(GlyphFixture::Kind::small);
    connect_arm();
    const std::vector<int>& ids = couplet_table()[9].glyph_ids;
    const std::vector<int> line(ids.begin() + upper_line_length, ids.end());
    QCOMPARE(line, (std::vector<int>{114, 7, 115, 75, 56, 68}));
    make_job(line);
    job->start();
    QVERIFY(wait_until([&] { return ended_and_reported(); }, 60000));
    // The last frames may still be on their way to the arm's log.
    QTRY_COMPARE_WITH_TIMEOUT(received(), line_story(line, 150), 5000);
    QVERIFY(received().contains("table 750") && !received().contains("table 900"));
    // Between the table in place and the run signal before the strokes: the 0.2 s pause.
    double in_place = -1;
    int pauses = 0;
    for (const LoggedFrame& f : frames()) {
        const QString word = frame_story::word(f.hex);
        if (word == "table in place?") {
            in_place = f.seconds;
        } else if (in_place >= 0 && word == "c1") {
            const double gap = f.seconds - in_place;
            QVERIFY2(gap >= 0.19 && gap < 0.3, qPrintable(QString::number(gap)));
            ++pauses;
            in_place = -1;
        }
    }
    QCOMPARE(pauses, 6);
    QCOMPARE(task_overs, 1);
    QVERIFY(job->line_finished());
}

void TestWriteWord::spacing_and_the_table_range_data() {
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<int>("written"); // characters written whole
    QTest::addColumn<QString>("message");
    QTest::newRow("200 reaches 1200") << "200" << 7 << "";
    QTest::newRow("201 refuses the seventh") << "201" << 6 << "table position out of range";
    QTest::newRow("abc ends before anything") << "abc" << 0 << "";
}

void TestWriteWord::spacing_and_the_table_range() {
    QFETCH(QString, spacing);
    QFETCH(int, written);
    QFETCH(QString, message);
    NoticeRecorder notices;
    GlyphFixture glyphs(GlyphFixture::Kind::small);
    connect_arm();
    const std::vector<int> line = upper_line(1);
    make_job(line, spacing);
    job->set_pause_before_writing(0ms); // the lower line's test times the pause
    job->start();
    QVERIFY(wait_until([&] { return ended_and_reported(); }, 60000));
    const double step = spacing.toDouble();
    QStringList want{"table at zero?"};
    for (int i = 0; i < written; ++i)
        want << character_cycle(QString::number(step * i), 1);
    if (written == 6) // the seventh's moves go out; its position is refused, nothing follows
        want << character_cycle(QString(), 1).mid(0, 4);
    // A line that stops short stops the arm.
    if (written < 7)
        want << "c4";
    QTRY_COMPARE_WITH_TIMEOUT(received(), want, 3000);
    QCOMPARE(task_overs, written == 7 ? 1 : 0);
    QCOMPARE(notices.names(), message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(messages->texts(), QStringList());
    QCOMPARE(stalls, written < 7 ? QList<int>{written} : QList<int>());
    QCOMPARE(job->line_finished(), written == 7);
    QVERIFY(!arm_state().sliding_table_flag);
}

void TestWriteWord::missing_third_stroke_file() {
    GlyphFixture glyphs(GlyphFixture::Kind::small, {3});
    connect_arm();
    make_job(upper_line(1));
    job->set_pause_before_writing(0ms);
    job->start();
    QVERIFY(wait_until([&] { return ended_and_reported(); }, 60000));
    QStringList want{"table at zero?"};
    want << character_cycle("0", 1) << character_cycle("150", 1)
         << character_cycle("300", 1).mid(0, 6) << "c4";
    QTRY_COMPARE_WITH_TIMEOUT(received(), want, 3000);
    QCOMPARE(stalls, QList<int>{2});
    QCOMPARE(task_overs, 0);
    QCOMPARE(infos.size(), 2);
    QVERIFY(!job->line_finished());
}

void TestWriteWord::cancel_during_the_completion_wait() {
    GlyphFixture glyphs(GlyphFixture::Kind::small);
    // The arm is held as the table is sent to the first character's place, so
    // the table stands there on its way: the pause goes out while the job
    // waits for it, before the job's run signal and its paths.
    connect_arm(fast_arm_slower_table);
    sim->hold_when([](const QString& hex) { return frame_story::word(hex) == "table 0"; });
    make_job(upper_line(1));
    job->set_pause_before_writing(0ms);
    job->start();
    QVERIFY(wait_until([&] { return received().contains("table in place?"); }, 15000));
    set_control_signal(ControlSignal::pause);
    QVERIFY(wait_until([&] { return received().contains("c2"); }, 3000));
    QVERIFY(!received().contains("paths 1"));
    sim->release();
    // Held by the pause, the arm leaves the path undone: once its end is in,
    // the job has nothing left to send but waits for the path's completion.
    QVERIFY(wait_until([&] { return last_frame_is_a_path_end(); }, 10000));
    QTest::qWait(300);
    QVERIFY(job->isRunning());
    QElapsedTimer clock;
    clock.start();
    job->request_cancel();
    QVERIFY(wait_until([&] { return job->isFinished(); }, 2000));
    QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
    QTest::qWait(200);
    QStringList words = received();
    words.removeAll("table in place?");
    // Nothing after the paths: the run signal and the paths came after the pause.
    QCOMPARE(words.mid(words.size() - 3), (QStringList{"c2", "c1", "paths 1"}));
    QCOMPARE(task_overs, 0);
}

void TestWriteWord::table_that_never_answers_ends_the_job_data() {
    QTest::addColumn<int>("set_bound"); // seconds; 0 leaves the job's own
    QTest::addColumn<int>("bound");     // seconds
    QTest::newRow("the job's own bound") << 0 << 60;
    QTest::newRow("a bound set for the job") << 30 << 30;
}

void TestWriteWord::table_that_never_answers_ends_the_job() {
    QFETCH(int, set_bound);
    QFETCH(int, bound);
    const wait_clock::ResetOnExit reset_clock;
    GlyphFixture glyphs(GlyphFixture::Kind::small);
    connect_arm({"--rate", "1000", "--speed", "16000", "--table-time", "30"});
    make_job(upper_line(1));
    if (set_bound > 0)
        job->set_sliding_table_bound(std::chrono::seconds(set_bound));
    job->start();
    // The bound runs from the wait, by the wait clock: moved on to 2 s short
    // of it, the wait goes on querying; moved on past it, the job ends at once.
    QVERIFY(wait_until([&] { return table_queries() > 0; }, 10000));
    wait_clock::advance(std::chrono::seconds(bound) - 2s);
    const int queries = table_queries();
    QVERIFY(wait_until([&] { return table_queries() >= queries + 2 || job->isFinished(); }, 5000));
    QVERIFY(job->isRunning());
    wait_clock::advance(4s);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(wait_until([&] { return job->isFinished(); }, 5000));
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // The line stalls there: the arm is stopped, and the job tells why.
    QCOMPARE(job->end_cause(), JobEnd::table_not_answering);
    QTRY_COMPARE_WITH_TIMEOUT(stalls, QList<int>{0}, 2000);
    QCOMPARE(messages->texts(), QStringList());
    // The simulator logs each frame as it reads it: the stop may still be on the line.
    QVERIFY(wait_until([&] { return !received().isEmpty() && received().last() == "c4"; }, 2000));
    const QStringList sent = received();
    QCOMPARE(sent.mid(sent.size() - 2), (QStringList{"table in place?", "c4"}));
    QVERIFY(!arm_state().sliding_table_flag);
    QCOMPARE(task_overs, 0);
}

void TestWriteWord::lost_link_ends_the_job() {
    GlyphFixture glyphs(GlyphFixture::Kind::small);
    connect_arm();
    // The line is hung up as the second character's table position arrives,
    // with five characters still to go; held there, the arm goes no further.
    sim->hold_when([](const QString& hex) { return frame_story::word(hex) == "table 150"; });
    make_job(upper_line(1));
    job->set_pause_before_writing(0ms);
    job->start();
    QVERIFY(wait_until([&] { return received().contains("table 150"); }, 10000));
    sim->port()->fail(QStringLiteral("the serial line was hung up"));
    QVERIFY(wait_until([&] { return receiver->stop_request().load(); }, 10000));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(wait_until([&] { return job->isFinished(); }, 3000));
    QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(task_overs, 0);
    QVERIFY(!job->line_finished());
}

void TestWriteWord::command_not_sent_stalls_the_line_data() {
    QTest::addColumn<QString>("second_stroke"); // of the second character
    QTest::addColumn<QString>("ink_stone");     // x y z; empty: the default
    QTest::addColumn<int>("stalled_at");
    QTest::addColumn<QString>("last_sent"); // the last frame before the stop
    // x 70000 lies 69850 from the arm's axis: no number field holds it.
    QTest::newRow("path start not sent") << "m 70000 70\nl 72 72\n"
                                         << "" << 1 << "paths 1";
    QTest::newRow("path points not sent") << "m 70 70\nl 70000 72\n"
                                          << "" << 1 << "paths 2";
    // A movement that never went out is a failed send, not an arm that did
    // not arrive; the run signal (c1) went out before it.
    QTest::newRow("ink-stone movement not sent") << ""
                                                 << "70000 0 100" << 0 << "c1";
}

// A command that cannot go out stalls the line there and stops the arm at
// once, rather than wait for a path or a movement the arm never received.
void TestWriteWord::command_not_sent_stalls_the_line() {
    QFETCH(QString, second_stroke);
    QFETCH(QString, ink_stone);
    QFETCH(int, stalled_at);
    QFETCH(QString, last_sent);
    connect_arm();
    if (!ink_stone.isEmpty())
        arm_state().set_lnkstone_position2(ink_stone.split(' '));
    const QString good = QStringLiteral("m 60 70\nl 62 72\n");
    make_job({1, 2, 3});
    job->set_glyph_texts([&](int glyph) { return glyph == 2 ? good + second_stroke : good; });
    job->set_pause_before_writing(0ms);
    job->start();
    QVERIFY(wait_until([&] { return ended_and_reported(); }, 30000));
    QCOMPARE(job->end_cause(), JobEnd::send_failed);
    QCOMPARE(stalls, QList<int>{stalled_at});
    QCOMPARE(job->first_unwritten(), stalled_at);
    QCOMPARE(task_overs, 0);
    // The stop follows the last command that went out.
    QVERIFY(wait_until([&] { return !received().isEmpty() && received().last() == "c4"; }, 2000));
    const QStringList sent = received();
    QCOMPARE(sent.mid(sent.size() - 2), (QStringList{last_sent, "c4"}));
    QCOMPARE(messages->texts(), QStringList());
}

// A line of characters of two strokes each, dipped as a plan says: the first dips
// again between its strokes, once its first path is completed and the brush
// lifted; the second begins on the ink left; a third, which the plan does not dip
// for either, begins a line continued there: it is dipped for. A plan of another
// line is not followed.
void TestWriteWord::follows_the_dip_plan() {
    connect_arm();
    const QString two_strokes = QStringLiteral("m 60 70\nl 62 72\nm 70 70\nl 72 72\n");
    const auto plan_for = [&](int characters) {
        DipPlan plan;
        plan.planned = true;
        for (int c = 0; c < characters; ++c) {
            plan.dip_at_start.push_back(c == 0);
            plan.strokes.push_back({StrokeInkPlan{}, StrokeInkPlan{}});
        }
        plan.strokes[0][0].dip_before = true;
        plan.strokes[0][1].dip_before = true;
        return plan;
    };
    make_job({1, 2});
    job->set_glyph_texts([&](int) { return two_strokes; });
    job->set_dip_plan(plan_for(2));
    job->start();
    QVERIFY(wait_until([&] { return job->isFinished(); }, 60000));
    QVERIFY(job->line_finished());
    const QStringList dip{"c1", "to -7.39 -237.91 91.22", "by 0 -25 11", "by 0 -25 20"};
    const QStringList after{"c5", "by 0 0 20", "zero", "table zero", "table at zero?"};
    QCOMPARE(received(), QStringList{"table at zero?"} << dip << "table 0"
                                                       << "table in place?"
                                                       << "c1"
                                                       << "paths 1"
                                                       << "by 0 0 20" << dip << "paths 1" << after
                                                       << "table 150"
                                                       << "table in place?"
                                                       << "c1"
                                                       << "paths 2" << after);

    const int before = frame_hex().size();
    make_job({1, 2, 3});
    job->set_glyph_texts([&](int) { return two_strokes; });
    job->set_dip_plan(plan_for(3));
    job->set_first_character(2);
    job->start();
    QVERIFY(wait_until([&] { return job->isFinished(); }, 60000));
    QCOMPARE(story(frame_hex().mid(before)), QStringList{"table at zero?"} << dip << "table 300"
                                                                           << "table in place?"
                                                                           << "c1"
                                                                           << "paths 2" << after);

    // A plan made for another line is not followed: a dip before every character.
    const int again = frame_hex().size();
    make_job({1, 2});
    job->set_glyph_texts([&](int) { return two_strokes; });
    job->set_dip_plan(plan_for(3));
    job->start();
    QVERIFY(wait_until([&] { return job->isFinished(); }, 60000));
    QStringList each{"table at zero?"};
    each << dip << "table 0"
         << "table in place?"
         << "c1"
         << "paths 2" << after;
    each << dip << "table 150"
         << "table in place?"
         << "c1"
         << "paths 2" << after;
    QCOMPARE(story(frame_hex().mid(again)), each);
}

QTEST_GUILESS_MAIN(TestWriteWord)
#include "test_write_word.moc"
