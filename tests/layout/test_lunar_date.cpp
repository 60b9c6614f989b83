// The inscription's date from the Chinese calendar: the year turns at the
// lunar new year, not on the first of January; leap months keep their mark.
#include "layout/lunar_date.h"

#include <QtTest>

class LunarDateTest : public QObject {
    Q_OBJECT
private slots:
    void known_dates_data() {
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("text");
        QTest::newRow("1984 spring") << QDate(1984, 3, 1) << QStringLiteral("甲子年正月");
        QTest::newRow("eve of 2024's new year")
            << QDate(2024, 2, 9) << QStringLiteral("癸卯年腊月");
        QTest::newRow("2024's new year") << QDate(2024, 2, 10) << QStringLiteral("甲辰年正月");
        QTest::newRow("2026 summer") << QDate(2026, 6, 1) << QStringLiteral("丙午年四月");
        QTest::newRow("January 2027") << QDate(2027, 1, 2) << QStringLiteral("丙午年十一月");
        QTest::newRow("a leap month") << QDate(2023, 3, 25) << QStringLiteral("癸卯年闰二月");
    }
    void known_dates() {
        QFETCH(QDate, date);
        QFETCH(QString, text);
        QCOMPARE(lunar_date_text(date), text);
    }

    void invalid_date_gives_nothing() { QVERIFY(lunar_date_text(QDate()).isEmpty()); }
};

QTEST_APPLESS_MAIN(LunarDateTest)
#include "test_lunar_date.moc"
