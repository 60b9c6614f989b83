// The controller's brush: "画笔测试" writes its pattern against the arm simulator
// (its core in memory) as a line of one character, and a [brush] curve or a
// number in settings.ini that cannot be used is refused as the window starts,
// the default used instead.
#include "base/logging.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/couplet_table.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_file.h"
#include "job_window.h"
#include "tests/ui/job_phases.h"
#include "ui/line_preview.h"
#include "ui/writing_view.h"

#include <QAction>
#include <QFile>

namespace {

QString read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void write_settings(const QByteArray& text) {
    QFile file(QStringLiteral("settings.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

class TestBrushControls : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void brush_test_writes_the_pattern();
    void after_the_brush_test_on_armsim();
    void settings_refused_at_start_data();
    void settings_refused_at_start();
    void a_stroke_longer_than_a_load_is_asked_about();

private:
    QString log_path;
};

void TestBrushControls::initTestCase() {
    log_path = QDir::current().absoluteFilePath("test.log");
    QFile::remove(log_path);
    install_log_files({log_path});
}

void TestBrushControls::brush_test_writes_the_pattern() {
    MemoryJobWindow w(quickest_arm);
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    w.mark();
    w.window->brush().brush_test_action()->trigger();
    QVERIFY(w.window->job().writing_job());
    QCOMPARE(w.window->job().writing_job()->glyphs(), std::vector<int>{brush_test_glyph});
    QVERIFY(wait_until(
        [&] {
            return !w.job_running() &&
                   w.window->form().pushButton_17->text() == QStringLiteral("开始");
        },
        120000));
    // The short strokes, then a fresh dip for the long stroke, without a plan of dips.
    const int strokes = brush_test_long_stroke_index();
    QCOMPARE(cut_strokes(brush_test_pattern()).size(), strokes + 1);
    QStringList want{"devices?", "table enable 0", "table enable 1", "zero", "table at zero?"};
    QStringList cycle = frame_story::character_cycle(QStringLiteral("0"), strokes);
    const int after_short = cycle.indexOf(QStringLiteral("paths %1").arg(strokes)) + 1;
    const QStringList dip{"by 0 0 20",   "c1",          "to -7.39 -237.91 91.22",
                          "by 0 -25 11", "by 0 -25 20", "paths 1"};
    want << cycle.mid(0, after_short) << dip << cycle.mid(after_short);
    // The last frames may still be on their way to the arm's log.
    QTRY_COMPARE_WITH_TIMEOUT(w.story(), want, 5000);
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), brush_test_pattern());
    QCOMPARE(w.messages->texts(), QStringList());

    // While a line is in progress the pattern is refused like any couplet.
    put_task_under_way(w.window->job_state());
    w.window->brush().brush_test_action()->trigger();
    QCOMPARE(w.messages->texts(), QStringList{"正在执行任务中"});
    w.window->job_state().reset();
}

// Against the armsim program on its pseudo-terminal: once the pattern is
// written the task is over (a couplet is taken at the first press, no "结束"
// needed) and the picture shows the pattern in ink, not blank or pale.
void TestBrushControls::after_the_brush_test_on_armsim() {
    JobWindow w(quickest_arm);
    w.drop_fixed_pauses();
    w.window->show();
    QVERIFY(w.connect_arm());
    w.window->brush().brush_test_action()->trigger();
    QVERIFY(wait_until(
        [&] {
            return !w.job_running() &&
                   w.window->form().pushButton_17->text() == QStringLiteral("开始");
        },
        120000));
    QCOMPARE(w.window->job().writing_job()->end_cause(), JobEnd::finished);
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
    QVERIFY(!w.window->job_state().task_in_progress());

    LinePreview* preview = w.window->preview().writing_view_widget()->preview();
    QCOMPARE(preview->progress(), LineProgress::done(1));
    const QImage picture = preview->grab().toImage();
    int inked = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            inked += qGray(picture.pixel(x, y)) < 80;
    // The eight strokes and the long one cover well over a twentieth of the picture.
    QVERIFY2(inked > picture.width() * picture.height() / 20, qPrintable(QString::number(inked)));

    w.window->form().couplet_button(0)->click();
    QCOMPARE(w.messages->texts(), QStringList());
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[0].glyph_ids);
    // Another line shows pale: nothing of it is written.
    QCOMPARE(preview->progress(), LineProgress{});
}

void TestBrushControls::settings_refused_at_start_data() {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("message"); // empty: taken, no message
    QTest::addColumn<QString>("logged");  // what the log says
    const QString refused =
        QStringLiteral("settings.ini 中 [brush] 的画笔曲线不可用：%1。已改用默认画笔。");
    const QString brush_log = QStringLiteral("[brush] points in settings.ini refused");
    QTest::newRow("measured, taken")
        << QByteArray("[brush]\npoints=1 1.6, 2 2.8, 3 4, 8 9.9\n") << QString() << QString();
    QTest::newRow("none, the default")
        << QByteArray("[brush]\npoints=\n") << QString() << QString();
    QTest::newRow("width falling")
        << QByteArray("[brush]\npoints=1 2, 2 3, 3 2.5\n")
        << refused.arg(QStringLiteral("第3点的宽度2.5不大于前一点的3：宽度须随深度增加"))
        << brush_log;
    QTest::newRow("depth going back")
        << QByteArray("[brush]\npoints=2 2, 1 3\n")
        << refused.arg(QStringLiteral("第2点的深度1不大于前一点的2：深度须逐点增加")) << brush_log;
    QTest::newRow("no pair") << QByteArray("[brush]\npoints=1 2, 3\n")
                             << refused.arg(QStringLiteral("第2点“3”不是“深度 宽度”两个数"))
                             << brush_log;
    QTest::newRow("90 typed for 9.0")
        << QByteArray("[brush]\npoints=0 0.4, 90 12\n")
        << refused.arg(QStringLiteral("第2点“90 12”的深度90大于30：画笔压不到这么深")) << brush_log;
    QTest::newRow("a depth of 1e308")
        << QByteArray("[brush]\npoints=0 0.4, 1e308 12\n")
        << refused.arg(QStringLiteral("第2点“1e308 12”的深度1e+308大于30：画笔压不到这么深"))
        << brush_log;
    QTest::newRow("a line of 2^32 + 2 characters")
        << QByteArray("[writing]\nmaxCharacters=4294967298\n")
        << QStringLiteral("settings.ini 中这些设置不可用，已改用默认值：\n"
                          "maxCharacters=4294967298（应为1–99，用9）")
        << QStringLiteral("settings.ini is no whole number from 1 to 99; 9 is used");
    QTest::newRow("a port past 65535 and a word for a size")
        << QByteArray("[update]\nhostPort=70000\nmaxPackageMiB=lots\n")
        << QStringLiteral("settings.ini 中这些设置不可用，已改用默认值：\n"
                          "hostPort=70000（应为1–65535，用21）\n"
                          "maxPackageMiB=lots（应为1–1099511627776，用512）")
        << QStringLiteral("update/hostPort=70000");
    QTest::newRow("ink figures short of one")
        << QByteArray("[brush]\ninkCapacity=3930\ninkUse=1\ninkDensity=0 0, 0.31 1, 1 1\n")
        << QStringLiteral("settings.ini 中 [brush] 的墨量设置不可用：inkCapacity、inkUse、"
                          "inkDensity、inkDryBelow 须同时设置。改为每字蘸墨一次。")
        << QStringLiteral("[brush] ink figures in settings.ini refused");
    QTest::newRow("ink figures, taken")
        << QByteArray("[brush]\ninkCapacity=3930\ninkUse=1\ninkDensity=0 0, 0.31 1, 1 1\n"
                      "inkDryBelow=0.1\n")
        << QString() << QString();
    // A stored list that claims 2^31 - 1 entries, which QSettings cannot read.
    const QByteArray bomb("@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)");
    QTest::newRow("values that cannot be read")
        << "[update]\nhostIp=" + bomb + "\n[brush]\npoints=" + bomb +
               "\n[writing]\nmaxCharacters=" + bomb + "\n"
        << QStringLiteral("settings.ini 中这些设置不可用，已改用默认值：\n"
                          "[update] 中有无法读取的值（这一节不用）\n"
                          "[brush] 中有无法读取的值（这一节不用）\n"
                          "[writing] 中有无法读取的值（这一节不用）")
        << QStringLiteral("update/hostIp in settings.ini cannot be read; it is not used");
    QTest::newRow("in range") << QByteArray(
                                     "[update]\nhostPort=2121\n[writing]\nmaxCharacters=99\n")
                              << QString() << QString();
}

// What settings.ini holds that cannot be used is named once the window runs;
// the default is used instead.
void TestBrushControls::settings_refused_at_start() {
    QFETCH(QByteArray, settings);
    QFETCH(QString, message);
    QFETCH(QString, logged);
    const int log_size = read_all(log_path).size();
    const GlyphFixture fixture(GlyphFixture::Kind::small); // a working directory of its own
    write_settings(settings);
    arm_state().reset();
    MessageRecorder messages;
    MainWindow window;
    window.update_check_timer().stop();
    QTest::qWait(20); // the start's message comes once the window runs
    QCOMPARE(messages.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    const QString log = read_all(log_path).mid(log_size);
    if (logged.isEmpty())
        QVERIFY2(!log.contains("refused") && !log.contains(" is used"), qPrintable(log));
    else
        QVERIFY2(log.contains(logged), qPrintable(log));
    QCOMPARE(window.glyph_source()->brush().flat_depth() <= brush_max_depth, true);
}

// With the ink figures of armsim's brush, a line whose first character is one
// stroke back and forth across the paper (twice a full load) is asked about
// before the start, the stroke named; cancelled, nothing starts.
void TestBrushControls::a_stroke_longer_than_a_load_is_asked_about() {
    const GlyphFixture fixture(GlyphFixture::Kind::small);
    write_settings("[brush]\ninkCapacity=3930\ninkUse=1\ninkDensity=0 0, 0.31 1, 1 1\n"
                   "inkDryBelow=0.1\n");
    QString zigzag;
    for (int row = 0; row < 12; ++row)
        zigzag += QStringLiteral("%1 %2 %3 80.30\n")
                      .arg(row ? "l" : "m")
                      .arg(row % 2 ? 130 : 15)
                      .arg(10 + row * 10);
    QFile file(QStringLiteral("defaultcouplets/word/1/1.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(zigzag.toLatin1());
    file.close();
    arm_state().reset();
    MessageRecorder messages;
    MainWindow window;
    window.update_check_timer().stop();
    QVERIFY(window.couplets().get_couplet(couplet_table()[0].glyph_ids));
    arm_state().ping_flag = true;
    messages.queue_answers({0});
    window.form().pushButton_17->click();
    QCOMPARE(messages.texts(),
             QStringList{"第1字“小”第1笔比蘸一次墨能写的还长，写到后段墨色会变淡。仍要开始？"});
    QVERIFY(!window.job().writing_job());
    QCOMPARE(window.form().pushButton_17->text(), QStringLiteral("开始"));
    arm_state().reset();
}

QTEST_MAIN(TestBrushControls)
#include "test_brush_controls.moc"
