// The checks before a line starts, as pure functions of the line's length and
// the fields: the table range for every character, the numbers, the warnings.
#include "planning/line_checks.h"

#include <QtTest>

class TestLineChecks : public QObject {
    Q_OBJECT
private slots:
    void refusals_data();
    void refusals();
    void warnings_data();
    void warnings();
    void positions_typed_data();
    void positions_typed();
    void next_line();
};

void TestLineChecks::refusals_data() {
    QTest::addColumn<int>("characters");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<QString>("down_height");
    QTest::addColumn<QString>("refusal"); // empty: the line may start
    const QString range = QStringLiteral("滑动台范围在0-1200");
    QTest::newRow("7 at 200 end at 1200") << 7 << "200"
                                          << "85.30"
                                          << "";
    QTest::newRow("7 at 201 pass 1200") << 7 << "201"
                                        << "85.30" << range;
    QTest::newRow("7 at 250, the sixth already") << 7 << "250"
                                                 << "85.30" << range;
    // The same spacing for a six-character line ends at 1200.
    QTest::newRow("6 at 240") << 6 << "240"
                              << "85.30"
                              << "";
    QTest::newRow("7 at 240") << 7 << "240"
                              << "85.30" << range;
    QTest::newRow("one character at any spacing") << 1 << "5000"
                                                  << "85.30"
                                                  << "";
    QTest::newRow("negative spacing") << 7 << "-1"
                                      << "85.30" << range;
    QTest::newRow("spacing no number") << 7 << "abc"
                                       << "85.30"
                                       << "滑动台距离须为数字";
    QTest::newRow("spacing empty") << 7 << ""
                                   << "85.30"
                                   << "滑动台距离须为数字";
    QTest::newRow("down height no number") << 7 << "150"
                                           << "8x"
                                           << "下降高度须为数字";
}

void TestLineChecks::refusals() {
    QFETCH(int, characters);
    QFETCH(QString, spacing);
    QFETCH(QString, down_height);
    QFETCH(QString, refusal);
    QCOMPARE(line_refusal(characters, spacing, down_height).value_or(QString()), refusal);
}

void TestLineChecks::warnings_data() {
    QTest::addColumn<QString>("down_height");
    QTest::addColumn<QVector<double>>("ink");
    QTest::addColumn<QStringList>("warnings");
    const QVector<double> beside{-7.39, -237.91, 91.22};
    QTest::newRow("taught as delivered") << "85.30" << beside << QStringList();
    QTest::newRow("just below zero height") << "143.99" << beside << QStringList();
    // "设置下降高度" pressed with the arm at zero.
    QTest::newRow("at zero height")
        << "144.00" << beside
        << QStringList{"下降高度144.00不低于零点高度144，笔将悬空写字，确定开始吗?"};
    QTest::newRow("ink stone over the paper")
        << "85.30" << QVector<double>{0, -350, 90}
        << QStringList{"砚台位置0 -350 90在纸面上方，确定开始吗?"};
    QTest::newRow("ink stone on the paper's corner")
        << "85.30" << QVector<double>{60, -305, 90}
        << QStringList{"砚台位置60 -305 90在纸面上方，确定开始吗?"};
    QTest::newRow("ink stone just beside the paper")
        << "85.30" << QVector<double>{60.01, -350, 90} << QStringList();
    QTest::newRow("both") << "150" << QVector<double>{-10, -420, 90}
                          << QStringList{"下降高度150不低于零点高度144，笔将悬空写字，确定开始吗?",
                                         "砚台位置-10 -420 90在纸面上方，确定开始吗?"};
}

void TestLineChecks::warnings() {
    QFETCH(QString, down_height);
    QFETCH(QVector<double>, ink);
    QFETCH(QStringList, warnings);
    QCOMPARE(line_warnings(down_height, {ink[0], ink[1], ink[2]}), warnings);
}

void TestLineChecks::positions_typed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::newRow("as taught") << "-7.39 -237.91 91.22" << true;
    QTest::newRow("blanks around and between") << "  1   2\t3 " << true;
    QTest::newRow("two numbers") << "1 2" << false;
    QTest::newRow("four numbers") << "1 2 3 4" << false;
    QTest::newRow("a word") << "1 two 3" << false;
    QTest::newRow("commas") << "1,2,3" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("not finite") << "1 inf 3" << false;
}

void TestLineChecks::positions_typed() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QCOMPARE(position_of(text).has_value(), valid);
}

void TestLineChecks::next_line() {
    const std::vector<int> couplet10{109, 109, 110, 111, 112, 113, 48, 114, 7, 115, 75, 56, 68};
    QCOMPARE(next_line_of(couplet10, true, 7),
             (std::vector<int>{109, 109, 110, 111, 112, 113, 48}));
    QCOMPARE(next_line_of(couplet10, false, 7), (std::vector<int>{114, 7, 115, 75, 56, 68}));
    // A typed couplet of two characters above three.
    QCOMPARE(next_line_of({1, 2, 3, 4, 5}, true, 2), (std::vector<int>{1, 2}));
    QCOMPARE(next_line_of({1, 2, 3, 4, 5}, false, 2), (std::vector<int>{3, 4, 5}));
    QCOMPARE(next_line_of({1, 2, 3}, true, 7), (std::vector<int>{1, 2, 3}));
    QCOMPARE(next_line_of({1, 2, 3}, false, 7), std::vector<int>{});
}

QTEST_APPLESS_MAIN(TestLineChecks)
#include "test_line_checks.moc"
