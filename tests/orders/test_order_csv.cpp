#include "orders/order_csv.h"
#include "tests/support/couplet_limits.h"

#include <QtTest>

class TestOrderCsv : public QObject {
    Q_OBJECT
private slots:
    void rows_data();
    void rows();
    void set_columns_data();
    void set_columns();
    void whole_file_refused_data();
    void whole_file_refused();
    void written_records_read_back();
};

void TestOrderCsv::rows_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("taken"); // "line:upper/lower"
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("plain, any column order, extra column ignored")
        << QByteArray("lower,note,upper\n万事如意,x,一帆风顺\n")
        << QStringList{"2:一帆风顺/万事如意"} << QStringList{};
    QTest::newRow("chinese header, BOM, CR LF, blank lines skipped")
        << QByteArray("\xEF\xBB\xBF上联,下联\r\n\r\n春风得意,马到成功\r\n")
        << QStringList{"3:春风得意/马到成功"} << QStringList{};
    QTest::newRow("quoted field spanning lines keeps the next row's number")
        << QByteArray("upper,lower\n\"春风，\n得意\",马到成功\n一帆风顺,万事如意\n")
        << QStringList{"2:春风得意/马到成功", "4:一帆风顺/万事如意"} << QStringList{};
    QTest::newRow("bad rows reported by line, the good kept")
        << QByteArray("upper,lower\n一帆风顺,\n春风得意,龘到成功\n一二三四五六七八,九\n"
                      "a,b,c\n万事如意,一帆风顺\n")
        << QStringList{"6:万事如意/一帆风顺"}
        << QStringList{"第2行：下联不能为空", "第3行：没有这些字的笔画数据：龘",
                       "第4行：上联有8个字，每联最多7个字", "第5行：列数比标题行多"};
}

void TestOrderCsv::rows() {
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, refused);
    const CsvImport result = import_orders_csv(csv, seven_character_limits());
    QCOMPARE(result.refusal, QString());
    QStringList got;
    for (const CsvOrder& o : result.orders)
        got << QStringLiteral("%1:%2/%3").arg(o.line).arg(o.upper, o.lower);
    QCOMPARE(got, taken);
    QCOMPARE(result.refused_rows, refused);
}

void TestOrderCsv::set_columns_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("taken"); // "line:upper/lower|scroll|size|recipient|name"
    QTest::addColumn<QStringList>("refused");

    QTest::newRow("chinese names, a whole set and a plain row")
        << QByteArray("上联,下联,横批,字号,上款,下款\n一帆风顺,万事如意,吉星 高照,80,张先生,李四\n"
                      "春风得意,马到成功,,,,\n")
        << QStringList{"2:一帆风顺/万事如意|吉星高照|80|张先生|李四", "3:春风得意/马到成功||120||"}
        << QStringList{};
    QTest::newRow("english names, some columns only, short rows")
        << QByteArray("name,upper,lower,size\n王五,一帆风顺,万事如意, 60 \n,春风得意,马到成功\n")
        << QStringList{"2:一帆风顺/万事如意||60||王五", "3:春风得意/马到成功||120||"}
        << QStringList{};
    QTest::newRow("bad sizes, a scroll without strokes, a scroll too long")
        << QByteArray("upper,lower,scroll,size\n一帆风顺,万事如意,,大\n一帆风顺,万事如意,,39\n"
                      "一帆风顺,万事如意,,nan\n一帆风顺,万事如意,龘,\n"
                      "一帆风顺,万事如意,一二三四五六七八九十,\n一帆风顺,万事如意,吉星高照,40\n")
        << QStringList{"7:一帆风顺/万事如意|吉星高照|40||"}
        << QStringList{"第2行：字号“大”应是 40 到 120 之间的数",
                       "第3行：字号“39”应是 40 到 120 之间的数",
                       "第4行：字号“nan”应是 40 到 120 之间的数", "第5行：没有这些字的笔画数据：龘",
                       "第6行：横批须有2到8个字"};
}

void TestOrderCsv::set_columns() {
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, taken);
    QFETCH(QStringList, refused);
    const CsvImport result = import_orders_csv(csv, seven_character_limits(), QDate(2026, 12, 20));
    QCOMPARE(result.refusal, QString());
    QStringList got;
    for (const CsvOrder& o : result.orders)
        got << QStringLiteral("%1:%2/%3|%4|%5|%6|%7")
                   .arg(o.line)
                   .arg(o.upper, o.lower, o.set.scroll)
                   .arg(o.set.size)
                   .arg(o.set.recipient, o.set.name);
    QCOMPARE(got, taken);
    QCOMPARE(result.refused_rows, refused);
}

void TestOrderCsv::whole_file_refused_data() {
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("missing column") << QByteArray("upper,text\n一帆风顺,万事如意\n")
                                    << QStringLiteral("CSV 文件的标题行缺少列：“下联”（lower）");
    QTest::newRow("not UTF-8 (GBK) on line 2")
        << QByteArray("upper,lower\n\xd2\xbb\xb7\xab,\xcd\xf2\xca\xc2\n")
        << QStringLiteral("CSV 文件不是 UTF-8 编码（第2行）");
    QTest::newRow("unclosed quote") << QByteArray("upper,lower\n\"一帆风顺,万事如意\n")
                                    << QStringLiteral("第2行：引号没有闭合");
    QTest::newRow("empty") << QByteArray("\n\n") << QStringLiteral("CSV 文件是空的");
    QTest::newRow("too large") << QByteArray(order_csv_max_bytes + 1, 'a')
                               << QStringLiteral("CSV 文件太大（最多 4 MB）");
}

void TestOrderCsv::whole_file_refused() {
    QFETCH(QByteArray, csv);
    QFETCH(QString, refusal);
    const CsvImport result = import_orders_csv(csv, seven_character_limits());
    QCOMPARE(result.refusal, refusal);
    QVERIFY(result.orders.empty());
}

void TestOrderCsv::written_records_read_back() {
    const QStringList awkward{QStringLiteral("春,风"), QStringLiteral("得\"意\"\n马")};
    const QByteArray csv = csv_record({"upper", "lower"}) + csv_record(awkward);
    TypedCoupletLimits l = seven_character_limits();
    const CsvImport result = import_orders_csv(csv, l);
    QCOMPARE(result.orders.size(), size_t(1));
    // The cleaning drops the comma, quotes and line break inside the fields.
    QCOMPARE(result.orders[0].upper, QStringLiteral("春风"));
    QCOMPARE(result.orders[0].lower, QStringLiteral("得意马"));
}

QTEST_APPLESS_MAIN(TestOrderCsv)
#include "test_order_csv.moc"
