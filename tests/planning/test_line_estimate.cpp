// Time left on a line: the work of a character from its strokes, the nominal
// figures times the learnt pace before anything is measured, this line's own
// pace once it is and what it teaches of the arm's pace, and
// the step under way counted down to nothing but never below what its strokes
// still need.
#include "planning/line_estimate.h"

#include <QtTest>

namespace {

// Two level strokes of 30 units at depth 3.3 (z 82), one above the other.
const QString two_strokes = QStringLiteral("m 30 50\nl 60 50\nm 30 20\nl 60 20\n");

LineInk line_of(int characters) {
    return line_ink(std::vector<QString>(static_cast<size_t>(characters), two_strokes),
                    QStringLiteral("85.30"), 150, BrushCurve::default_curve());
}

double sum_nominal(const std::vector<CharacterWork>& work, const NominalPace& n) {
    double all = 0;
    for (const CharacterWork& w : work)
        all += w.dip_length / n.arm_speed + 3 * n.settle + 2 * (n.table_move + n.settle) +
               w.path_length / n.arm_speed + w.after_length / n.arm_speed + 2 * n.settle;
    return all * n.pace;
}

} // namespace

class TestLineEstimate : public QObject {
    Q_OBJECT
private slots:
    void work_of_a_character();
    void nominal_before_anything_is_measured_data();
    void nominal_before_anything_is_measured();
    void measured_pace_after_a_character();
    void pace_learnt_data();
    void pace_learnt();
    void step_under_way();
    void continued_line_counts_from_its_first_character();
    void follows_the_dip_plan();
};

void TestLineEstimate::work_of_a_character() {
    CycleGeometry g;
    g.pen_lift = 20;
    const std::vector<CharacterWork> work = line_work(line_of(1), g);
    QCOMPARE(work.size(), size_t(1));
    const CharacterWork& w = work[0];
    QCOMPARE(w.stroke_length.size(), size_t(2));
    QCOMPARE(w.stroke_length[0], 30.0);
    // From the dip (ink stone + (0, -50, 31)) to the first start (45, -345, 82).
    const double ax = 45 - g.ink_stone[0], ay = -345 - (g.ink_stone[1] - 50),
                 az = 82 - (g.ink_stone[2] + 31);
    const double approach = std::sqrt(ax * ax + ay * ay + az * az);
    // Between the strokes: up 20, across from (15, -345) to (45, -315), down 20.
    const double between = 20 + std::hypot(30.0, 30.0) + 20;
    QVERIFY(qFuzzyCompare(w.path_length, approach + 30 + between + 30));
    // After writing: up 20 and from (15, -315, 102) to zero.
    QVERIFY(qFuzzyCompare(w.after_length, 20 + std::sqrt(15.0 * 15 + 68.0 * 68 + 42.0 * 42)));
}

void TestLineEstimate::nominal_before_anything_is_measured_data() {
    QTest::addColumn<double>("pace");
    QTest::newRow("nothing learnt") << 1.0;
    QTest::newRow("an arm learnt to take 2.5 times as long") << 2.5;
    QTest::newRow("an arm learnt to be quicker") << 0.4;
}

void TestLineEstimate::nominal_before_anything_is_measured() {
    QFETCH(double, pace);
    const std::vector<CharacterWork> work = line_work(line_of(3), {});
    NominalPace nominal;
    nominal.pace = pace;
    LineEstimate estimate(work, nominal);
    QVERIFY(qFuzzyCompare(estimate.remaining(0), sum_nominal(work, nominal)));
    QVERIFY(!estimate.measured());
}

// The first character takes 2 s to dip, 1 s and 0.6 s for its table moves, 4 s to
// write and 1.5 s to return: the rest of the line is priced at those figures.
// The line's own figures win over a learnt pace, and say what the arm's pace
// was: 9.1 s against the first character's nominal figures.
void TestLineEstimate::measured_pace_after_a_character() {
    const std::vector<CharacterWork> work = line_work(line_of(3), {});
    NominalPace learnt;
    learnt.pace = 3;
    LineEstimate estimate(work, learnt);
    estimate.begin(0, WriteStep::dip, 0);
    estimate.begin(0, WriteStep::table_out, 2);
    estimate.begin(0, WriteStep::writing, 3);
    estimate.begin(0, WriteStep::after_writing, 7);
    estimate.begin(0, WriteStep::table_home, 8.5);
    QVERIFY(!estimate.measured());
    QVERIFY(!estimate.measured_pace());
    estimate.begin(1, WriteStep::dip, 9.1);
    QVERIFY(estimate.measured());
    const std::vector<CharacterWork> first(work.begin(), work.begin() + 1);
    QVERIFY(qFuzzyCompare(*estimate.measured_pace(), 9.1 / sum_nominal(first, {})));
    const double pace = 4 / work[0].path_length;
    const double table = (1 + 0.6) / 2;
    const double per_character = 2 + table + pace * work[1].path_length + 1.5 + table;
    QVERIFY(qFuzzyCompare(estimate.remaining(9.1), 2 * per_character));
    // Time passes in the dip: it counts down, but not below nothing.
    QVERIFY(qFuzzyCompare(estimate.remaining(10.1), 2 * per_character - 1));
    QVERIFY(qFuzzyCompare(estimate.remaining(20), 2 * per_character - 2));
    estimate.finish(30);
    QCOMPARE(estimate.remaining(30), 0.0);
}

void TestLineEstimate::pace_learnt_data() {
    QTest::addColumn<double>("previous");
    QTest::addColumn<double>("measured");
    QTest::addColumn<double>("learnt");
    QTest::newRow("half way toward a slower line") << 1.0 << 2.0 << 1.5;
    QTest::newRow("half way toward a quicker line") << 1.0 << 0.2 << 0.6;
    QTest::newRow("a line as learnt keeps it") << 0.7 << 0.7 << 0.7;
    QTest::newRow("an absurd line moves it no further than the range") << 15.0 << 1000.0 << 20.0;
    QTest::newRow("nor below it") << 0.06 << 0.001 << 0.05;
    QTest::newRow("no figure of the line keeps it") << 1.2 << qQNaN() << 1.2;
    QTest::newRow("nor does a line of no time") << 1.2 << 0.0 << 1.2;
    QTest::newRow("a kept pace that is no number starts afresh") << qQNaN() << 2.0 << 1.5;
}

void TestLineEstimate::pace_learnt() {
    QFETCH(double, previous);
    QFETCH(double, measured);
    QFETCH(double, learnt);
    QVERIFY(qFuzzyCompare(learnt_pace(previous, measured), learnt));
}

// A character whose writing runs late: the time left for it never falls below
// what its strokes not yet begun still need.
void TestLineEstimate::step_under_way() {
    const std::vector<CharacterWork> work = line_work(line_of(1), {});
    LineEstimate estimate(work);
    estimate.begin(0, WriteStep::dip, 0);
    estimate.begin(0, WriteStep::table_out, 1);
    estimate.begin(0, WriteStep::writing, 2);
    const NominalPace n;
    // The return at nominal speed, the table home as its move out took.
    const double after = work[0].after_length / n.arm_speed + 2 * n.settle + 1;
    // Long overdue with no path completed: the second stroke is still to come.
    QVERIFY(qFuzzyCompare(estimate.remaining(100), after + 30 / n.arm_speed));
    estimate.confirm(0, 1);
    QVERIFY(qFuzzyCompare(estimate.remaining(100), after));
}

void TestLineEstimate::continued_line_counts_from_its_first_character() {
    const std::vector<CharacterWork> work = line_work(line_of(4), {});
    const NominalPace nominal;
    LineEstimate whole(work, nominal), from_third(work, nominal, 2);
    const std::vector<CharacterWork> last_two(work.begin() + 2, work.end());
    QVERIFY(qFuzzyCompare(from_third.remaining(0), sum_nominal(last_two, nominal)));
    QVERIFY(from_third.remaining(0) < whole.remaining(0));
}

// Three characters: the second begins on the ink the first left, the third dips
// again between its strokes. The second has no dip to price, its way begins at
// zero; the third's writing takes the way to the ink stone and back.
void TestLineEstimate::follows_the_dip_plan() {
    const LineInk line = line_of(3);
    DipPlan plan = plan_dips(line, std::nullopt);
    plan.planned = true;
    plan.dip_at_start = {true, false, true};
    plan.strokes[1][0].dip_before = false;
    plan.strokes[2][1].dip_before = true;
    CycleGeometry g;
    const std::vector<CharacterWork> work = line_work(line, g, &plan);
    const std::vector<CharacterWork> every = line_work(line, g);
    QCOMPARE(work[0].path_length, every[0].path_length);
    QCOMPARE(work[1].dip_length, 0.0);
    QCOMPARE(work[2].dip_length, every[2].dip_length);
    // The second from zero to its first start (45, -345, 82).
    const double from_zero = std::sqrt(45.0 * 45 + 98.0 * 98 + 62.0 * 62);
    QVERIFY(qFuzzyCompare(work[1].path_length,
                          from_zero + 30 + (20 + std::hypot(30.0, 30.0) + 20) + 30));
    // The third: from the first stroke's end (15, -345, 82) up 20, to the ink stone
    // and away, then to the second start (45, -315, 82) as after any dip.
    const auto length = [](double x, double y, double z) {
        return std::sqrt(x * x + y * y + z * z);
    };
    const double to_stone =
        length(15 - g.ink_stone[0], -345 - g.ink_stone[1], 102 - g.ink_stone[2]);
    const double away = std::hypot(25.0, 11.0) + std::hypot(25.0, 20.0);
    const double to_start =
        length(45 - g.ink_stone[0], -315 - (g.ink_stone[1] - 50), 82 - (g.ink_stone[2] + 31));
    const double first_leg = every[2].path_length - 30 - (20 + std::hypot(30.0, 30.0) + 20) - 30;
    QVERIFY(
        qFuzzyCompare(work[2].path_length, first_leg + 30 + 20 + to_stone + away + to_start + 30));

    // A measured dip prices the third's, never the second's.
    LineEstimate estimate(work);
    estimate.begin(0, WriteStep::dip, 0);
    estimate.begin(0, WriteStep::table_out, 2);
    estimate.begin(0, WriteStep::writing, 3);
    estimate.begin(0, WriteStep::after_writing, 7);
    estimate.begin(0, WriteStep::table_home, 8);
    estimate.begin(1, WriteStep::dip, 9);
    estimate.begin(1, WriteStep::table_out, 9.5);
    const double pace = 4 / work[0].path_length;
    const double left = 1 + pace * work[1].path_length + 1 + 1 +    // the second
                        2 + 1 + pace * work[2].path_length + 1 + 1; // the third
    QVERIFY2(qFuzzyCompare(estimate.remaining(9.5), left),
             qPrintable(QStringLiteral("%1 %2").arg(estimate.remaining(9.5)).arg(left)));
}

QTEST_APPLESS_MAIN(TestLineEstimate)
#include "test_line_estimate.moc"
