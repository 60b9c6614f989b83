// The job's state: every row of the transition table taken from its phase,
// every event the table does not list refused without a change, and the
// stories of a couplet (both lines, a stall and its continuation, an end mid-line)
// and of a set of one line.
#include "job/job_state.h"

#include <QtTest>

#include <map>

Q_DECLARE_METATYPE(JobPhase)
Q_DECLARE_METATYPE(JobLine)

namespace {

using E = JobEvent;
using P = JobPhase;

const std::vector<JobEvent> all_events{
    E::choose,        E::choose_single, E::start,  E::continue_line, E::started,
    E::start_refused, E::pause,         E::paused, E::resume,        E::line_done,
    E::step_failed,   E::end,           E::ended};

// Events that bring a fresh state to each phase on the given line, of a
// couplet or of a set of one line.
std::vector<JobEvent> path_to(JobPhase phase, JobLine line, bool single) {
    std::vector<JobEvent> path;
    if (phase == P::no_couplet)
        return path;
    path.push_back(single ? E::choose_single : E::choose);
    if (line == JobLine::lower || phase == P::lower_next)
        path.insert(path.end(), {E::start, E::started, E::line_done});
    switch (phase) {
    case P::no_couplet:
    case P::upper_next:
    case P::lower_next:
        break;
    case P::starting:
        path.push_back(E::start);
        break;
    case P::writing:
        path.insert(path.end(), {E::start, E::started});
        break;
    case P::pausing:
        path.insert(path.end(), {E::start, E::started, E::pause});
        break;
    case P::paused:
        path.insert(path.end(), {E::start, E::started, E::pause, E::paused});
        break;
    case P::ending:
        path.push_back(E::end);
        break;
    case P::stalled:
        path.insert(path.end(), {E::start, E::started, E::step_failed});
        break;
    }
    return path;
}

void bring(JobState& state, JobPhase phase, JobLine line = JobLine::upper, bool single = false) {
    for (const JobEvent e : path_to(phase, line, single))
        if (!state.apply(e, 3))
            qFatal("no way to %s: %s refused", job_phase_name(phase), job_event_name(e));
}

const std::vector<JobPhase> all_phases{P::no_couplet, P::upper_next, P::lower_next,
                                       P::starting,   P::writing,    P::pausing,
                                       P::paused,     P::ending,     P::stalled};

} // namespace

class TestJobState : public QObject {
    Q_OBJECT
private slots:
    void every_row_of_the_table();
    void events_not_in_the_table_change_nothing();
    void stories_data();
    void stories();
    void each_change_is_logged();
};

void TestJobState::every_row_of_the_table() {
    for (const JobTransition& row : job_transitions()) {
        for (const JobLine line : {JobLine::upper, JobLine::lower}) {
            // A set of one line has only its upper line.
            const bool single = row.guard == LineGuard::single;
            if ((row.guard == LineGuard::upper && line != JobLine::upper) ||
                (row.guard == LineGuard::lower && line != JobLine::lower) ||
                (single && line != JobLine::upper))
                continue;
            // The phases before a couplet's lines, and ending, are on the upper line only.
            if (line == JobLine::lower &&
                (row.from == P::no_couplet || row.from == P::upper_next || row.from == P::ending))
                continue;
            JobState state;
            bring(state, row.from, line, single);
            // An upper line next with a kept place: the line was ended mid-way.
            if (row.event == E::continue_line && row.from == P::upper_next) {
                for (const JobEvent e : {E::start, E::started, E::end, E::ended})
                    QVERIFY(state.apply(e, 3));
            }
            QCOMPARE(state.phase(), row.from);
            const QString name =
                QStringLiteral("%1 + %2").arg(job_phase_name(row.from), job_event_name(row.event));
            QVERIFY2(state.allows(row.event), qPrintable(name));
            QVERIFY2(state.apply(row.event, 3), qPrintable(name));
            // A refused start goes back where the start came from.
            const JobPhase want =
                row.to.value_or(line == JobLine::upper ? P::upper_next : P::lower_next);
            QVERIFY2(state.phase() == want,
                     qPrintable(name + " -> " + job_phase_name(state.phase())));
        }
    }
}

void TestJobState::events_not_in_the_table_change_nothing() {
    for (const JobPhase phase : all_phases) {
        for (const JobEvent event : all_events) {
            JobState state;
            bring(state, phase);
            const bool listed =
                std::any_of(job_transitions().begin(), job_transitions().end(),
                            [&](const JobTransition& r) {
                                return r.from == phase && r.event == event &&
                                       r.guard != LineGuard::lower && r.guard != LineGuard::single;
                            }) &&
                // Continuing needs a kept place, which only a stall or an end mid-line leaves.
                (event != E::continue_line || state.continue_point());
            if (listed)
                continue;
            const JobLine line = state.line();
            QVERIFY2(!state.apply(event), qPrintable(QStringLiteral("%1 + %2").arg(
                                              job_phase_name(phase), job_event_name(event))));
            QCOMPARE(state.phase(), phase);
            QCOMPARE(state.line(), line);
        }
    }
}

void TestJobState::stories_data() {
    QTest::addColumn<QList<int>>("events"); // JobEvent, each applied at character 3
    QTest::addColumn<JobPhase>("phase");
    QTest::addColumn<JobLine>("line");
    QTest::addColumn<int>("kept"); // the continue point's character; -1: none
    QTest::addColumn<bool>("task");
    const auto list = [](std::initializer_list<JobEvent> events) {
        QList<int> out;
        for (const JobEvent e : events)
            out << static_cast<int>(e);
        return out;
    };
    QTest::newRow("upper line written") << list({E::choose, E::start, E::started, E::line_done})
                                        << P::lower_next << JobLine::lower << -1 << true;
    QTest::newRow("both lines written")
        << list({E::choose, E::start, E::started, E::line_done, E::start, E::started, E::line_done})
        << P::upper_next << JobLine::upper << -1 << false;
    QTest::newRow("lower line refused at its start")
        << list({E::choose, E::start, E::started, E::line_done, E::start, E::start_refused})
        << P::lower_next << JobLine::lower << -1 << true;
    QTest::newRow("stall keeps the character")
        << list({E::choose, E::start, E::started, E::step_failed}) << P::stalled << JobLine::upper
        << 3 << true;
    QTest::newRow("continue after a stall")
        << list({E::choose, E::start, E::started, E::step_failed, E::continue_line, E::started})
        << P::writing << JobLine::upper << 3 << true;
    QTest::newRow("continue refused, stalled again")
        << list({E::choose, E::start, E::started, E::step_failed, E::continue_line,
                 E::start_refused})
        << P::stalled << JobLine::upper << 3 << true;
    QTest::newRow("end mid-line keeps the character")
        << list({E::choose, E::start, E::started, E::end, E::ended}) << P::upper_next
        << JobLine::upper << 3 << false;
    QTest::newRow("end mid lower line: the upper line next, the lower line kept")
        << list({E::choose, E::start, E::started, E::line_done, E::start, E::started, E::pause,
                 E::paused, E::end, E::ended})
        << P::upper_next << JobLine::upper << 3 << false;
    QTest::newRow("a fresh start forgets the kept place")
        << list({E::choose, E::start, E::started, E::end, E::ended, E::start}) << P::starting
        << JobLine::upper << -1 << true;
    QTest::newRow("a new couplet forgets it")
        << list({E::choose, E::start, E::started, E::end, E::ended, E::choose}) << P::upper_next
        << JobLine::upper << -1 << false;
    QTest::newRow("end during the start")
        << list({E::choose, E::start, E::end}) << P::ending << JobLine::upper << -1 << true;
    QTest::newRow("a set of one line: done after its one start")
        << list({E::choose_single, E::start, E::started, E::line_done}) << P::upper_next
        << JobLine::upper << -1 << false;
    QTest::newRow("a set of one line, paused as it ends")
        << list({E::choose_single, E::start, E::started, E::pause, E::line_done}) << P::upper_next
        << JobLine::upper << -1 << false;
    QTest::newRow("a set of one line ended mid-way: that line again")
        << list({E::choose_single, E::start, E::started, E::end, E::ended, E::continue_line,
                 E::started, E::line_done})
        << P::upper_next << JobLine::upper << -1 << false;
    QTest::newRow("a couplet after a set of one line has two lines again")
        << list({E::choose_single, E::choose, E::start, E::started, E::line_done}) << P::lower_next
        << JobLine::lower << -1 << true;
    QTest::newRow("a pause taken back before it landed")
        << list({E::choose, E::start, E::started, E::pause, E::resume}) << P::writing
        << JobLine::upper << -1 << true;
}

void TestJobState::stories() {
    QFETCH(QList<int>, events);
    QFETCH(JobPhase, phase);
    QFETCH(JobLine, line);
    QFETCH(int, kept);
    QFETCH(bool, task);
    JobState state;
    for (const int e : events)
        QVERIFY2(state.apply(static_cast<JobEvent>(e), 3),
                 job_event_name(static_cast<JobEvent>(e)));
    QCOMPARE(state.phase(), phase);
    QCOMPARE(state.line(), line);
    const std::optional<ContinuePoint> point = state.continue_point();
    QCOMPARE(point ? point->character : -1, kept);
    QCOMPARE(state.task_in_progress(), task);
}

void TestJobState::each_change_is_logged() {
    // The log tells a day's work: each press and what the arm did, with the
    // character a broken-off line is kept at.
    JobState state;
    const std::vector<std::pair<JobEvent, const char*>> story{
        {E::choose, "job: upper line, choose: no couplet -> upper line next"},
        {E::start, "job: upper line, start: upper line next -> starting"},
        {E::started, "job: upper line, started: starting -> writing"},
        {E::pause, "job: upper line, pause: writing -> pausing"},
        {E::paused, "job: upper line, paused: pausing -> paused"},
        {E::resume, "job: upper line, resume: paused -> writing"},
        {E::step_failed, "job: upper line, step failed: writing -> stalled, kept at character 4"},
        {E::continue_line, "job: upper line, continue: stalled -> starting"},
        {E::started, "job: upper line, started: starting -> writing"},
        {E::line_done, "job: upper line, line done: writing -> lower line next"},
    };
    for (const auto& [event, record] : story) {
        QTest::ignoreMessage(QtInfoMsg, record);
        QVERIFY(state.apply(event, 3));
    }
}

QTEST_APPLESS_MAIN(TestJobState)
#include "test_job_state.moc"
