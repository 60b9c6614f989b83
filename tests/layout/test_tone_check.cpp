// The tone check of a couplet's line ends against the tone table made from
// Unihan at build time: well-known couplets pass the right way round and are
// caught swapped; a line end whose readings disagree, or that has none, never
// warns; the table's reader passes over what it cannot read.
#include "layout/tone_file.h"

#include <QFile>
#include <QtTest>

namespace {

const QString table_path = QStringLiteral(ROZO_STAGE_DIR "/glyphs/tones.txt");

const ToneTable* built_table() {
    static const std::shared_ptr<const ToneTable> table = [] {
        const Parsed<std::shared_ptr<const ToneTable>> loaded = load_tone_table(table_path);
        if (!loaded && QFile::exists(table_path))
            qFatal("%s", qPrintable(loaded.error())); // present but unreadable: a real fault
        return loaded.value_or(nullptr);
    }();
    return table.get();
}

} // namespace

class ToneCheckTest : public QObject {
    Q_OBJECT
private slots:
    void well_known_couplets_data() {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        const char* couplets[][2] = {
            {"天增岁月人增寿", "春满乾坤福满门"},
            {"一帆风顺年年好", "万事如意步步高"},
            {"春回大地千山秀", "日照神州万木荣"},
            {"海纳百川有容乃大", "壁立千仞无欲则刚"},
            {"书山有路勤为径", "学海无涯苦作舟"},
            {"风声雨声读书声声声入耳", "家事国事天下事事事关心"},
            {"春满人间百花吐艳", "福临小院四季呈祥"},
            {"旧岁又添几个喜", "新年更上一层楼"},
            {"门迎百福福星照", "户纳千祥祥云开"},
            {"春雨丝丝润万物", "红梅点点绣千山"},
            {"大地回春风光好", "人间带笑喜事多"},
            {"莺歌燕舞新春日", "虎跃龙腾大治年"},
            {"五湖四海皆春色", "万水千山尽得辉"},
            {"冬去山明水秀", "春来鸟语花香"},
            {"绿竹别其三分景", "红梅正报万家春"},
            {"一年四季春常在", "万紫千红永开花"},
            {"横眉冷对千夫指", "俯首甘为孺子牛"},
            {"松竹梅岁寒三友", "桃李杏春风一家"},
            {"春临大地百花艳", "节至人间万象新"},
            {"爆竹一声除旧", "桃符万户更新"},
            {"白日依山尽", "黄河入海流"},
            {"欲穷千里目", "更上一层楼"},
        };
        for (const auto& c : couplets) {
            const QString upper = QString::fromUtf8(c[0]), lower = QString::fromUtf8(c[1]);
            QTest::newRow(c[0]) << upper << lower;
        }
    }
    void well_known_couplets() {
        const ToneTable* table = built_table();
        if (!table)
            QSKIP("no tone table: the build found no Unihan data");
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QVERIFY(!lines_look_swapped(*table, upper, lower));
        QVERIFY2(lines_look_swapped(*table, lower, upper), "swapped, not caught");
    }

    void uncertain_ends_never_warn_data() {
        QTest::addColumn<QString>("upper");
        QTest::addColumn<QString>("lower");
        // 识 reads shí and shì, 差 chā and chà.
        QTest::newRow("upper end disagrees")
            << QStringLiteral("学问知识") << QStringLiteral("人增寿");
        QTest::newRow("lower end disagrees")
            << QStringLiteral("春满门") << QStringLiteral("毫厘之差");
        QTest::newRow("no reading") << QStringLiteral("春满门") << QStringLiteral("abc");
        QTest::newRow("both level") << QStringLiteral("春满门") << QStringLiteral("万木荣");
        QTest::newRow("empty line") << QString() << QStringLiteral("人增寿");
    }
    void uncertain_ends_never_warn() {
        const ToneTable* table = built_table();
        if (!table)
            QSKIP("no tone table: the build found no Unihan data");
        QFETCH(QString, upper);
        QFETCH(QString, lower);
        QVERIFY(!lines_look_swapped(*table, upper, lower));
    }

    void reading_the_table_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<uint>("character");
        QTest::addColumn<int>("tone_class");
        QTest::newRow("level") << QByteArray("95E8 2\n") << 0x95E8u << int(ToneClass::level);
        QTest::newRow("oblique, two readings")
            << QByteArray("4E07 44\n") << 0x4E07u << int(ToneClass::oblique);
        QTest::newRow("disagreeing")
            << QByteArray("8BC6 24\n") << 0x8BC6u << int(ToneClass::unknown);
        QTest::newRow("neutral") << QByteArray("5417 5\n") << 0x5417u << int(ToneClass::unknown);
        QTest::newRow("bad lines passed over")
            << QByteArray("zz 1\n95E8 9\n95E8\n\n5BFF 4\r\n") << 0x95E8u << int(ToneClass::unknown);
    }
    void reading_the_table() {
        QFETCH(QByteArray, text);
        QFETCH(uint, character);
        QFETCH(int, tone_class);
        const Parsed<ToneTable> table = ToneTable::parse(text);
        QVERIFY2(table, qPrintable(table.error()));
        QCOMPARE(int(::tone_class(*table, character)), tone_class);
    }

    void a_table_with_nothing_readable_is_refused() {
        const Parsed<ToneTable> nothing = ToneTable::parse("no tones here\n");
        QVERIFY(!nothing);
        QVERIFY(!nothing.error().isEmpty());
        QVERIFY(!load_tone_table(QStringLiteral("missing/tones.txt")));
    }
};

QTEST_APPLESS_MAIN(ToneCheckTest)
#include "test_tone_check.moc"
