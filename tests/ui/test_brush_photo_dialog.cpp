// The brush from a photo in the window: the dialog measures a photo of the test pattern
// that armsim's camera took of a brush the controller does not know, refuses photos it
// cannot read with the reason, fits typed widths; an accepted curve is used from the next
// character on without a restart, and it and the taught values survive a restart.
#include "base/logging.h"
#include "glyphs/brush_test_pattern.h"
#include "glyphs/glyph_converter.h"
#include "glyphs/glyph_store.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_file.h"
#include "images/brush_fit.h"
#include "link/arm_state.h"
#include "sheet_photo.h"
#include "tests/support/message_recorder.h"
#include "tests/support/written_sheet.h"
#include "ui/brush_photo_dialog.h"
#include "ui/main_window.h"
#include "ui/work_check_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace {

armsim::Brush unknown_brush() {
    armsim::Brush b;
    b.tip_width = 0.8;
    b.per_depth = 1.5;
    b.flat_width = 14;
    return b;
}

// armsim's camera on the sheet of `characters` written by `brush`, saved as `name`.
QString photo_file(const QString& name, const QStringList& characters, const armsim::Brush& brush,
                   std::uint32_t seed) {
    // Written as the job writes 画笔测试: a fresh dip before its long stroke.
    const armsim::InkSheet sheet =
        written_sheet::write(characters, brush, armsim::InkFigures{}, [](int, int stroke) {
            return stroke == brush_test_long_stroke_index();
        });
    const std::vector<std::uint8_t> jpeg =
        armsim::photograph_sheet(armsim::render_sheet(sheet, armsim::photo_render_scale(sheet)),
                                 armsim::PhotoShot::from_seed(seed));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write(reinterpret_cast<const char*>(jpeg.data()), qint64(jpeg.size()));
    return QFileInfo(name).absoluteFilePath();
}

QStringList field_texts(const BrushPhotoDialog& dialog) {
    QStringList texts;
    for (int k = 0; k < 8; ++k)
        texts << dialog.width_field(k)->text();
    return texts;
}

} // namespace

class TestBrushPhotoDialog : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void photo_measured_and_accepted();
    void photo_refused_data();
    void photo_refused();
    void typed_widths();
    void curve_used_from_the_next_character();
    void kept_across_a_restart();
    void written_line_checked();

private:
    std::unique_ptr<MessageRecorder> messages;
};

void TestBrushPhotoDialog::initTestCase() {
    install_log_files({QStringLiteral("test.log")});
    // The installation's glyphs: the built-in files and the store.
    for (const char* name : {"defaultcouplets", "glyphs"})
        if (!QFileInfo::exists(QLatin1String(name)))
            QFile::link(QStringLiteral(ROZO_STAGE_DIR "/") + QLatin1String(name),
                        QLatin1String(name));
}

void TestBrushPhotoDialog::init() {
    QFile::remove(QStringLiteral("kept_values.ini"));
    arm_state().reset();
    messages.reset(); // the old one leaves before the new one takes its place
    messages = std::make_unique<MessageRecorder>();
}

void TestBrushPhotoDialog::photo_measured_and_accepted() {
    const armsim::Brush truth = unknown_brush();
    const QString photo =
        photo_file(QStringLiteral("pattern.jpg"), {brush_test_pattern()}, truth, 9);
    BrushPhotoDialog dialog(BrushCurve::default_curve());
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("pushButton"))->isEnabled());
    dialog.read_photo(photo);
    QCOMPARE(messages->texts(), QStringList());
    for (int k = 0; k < 8; ++k) {
        const double depth = brush_test_depths()[std::size_t(k)];
        QVERIFY2(qAbs(dialog.width_field(k)->text().toDouble() - truth.width(depth)) <= 0.3,
                 qPrintable(field_texts(dialog).join(' ')));
    }
    QVERIFY(dialog.fit());
    QVERIFY(dialog.summary()->text().contains(QStringLiteral("points=")));
    // The ink figures beside the curve, from the long stroke (armsim's own ink).
    QVERIFY2(dialog.ink_fit(), qPrintable(dialog.ink_summary()->text()));
    QVERIFY(dialog.ink_summary()->text().contains(QStringLiteral("inkCapacity=")));
    dialog.resize(820, 560);
    dialog.grab().save(QStringLiteral("brush_photo_dialog.png"));
    dialog.findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    QCOMPARE(dialog.result(), 1);
    QVERIFY(dialog.accepted_curve());
    for (double depth = 1; depth <= 8; ++depth)
        QVERIFY(qAbs(dialog.accepted_curve()->width_at(depth) - truth.width(depth)) <= 0.3);
    QVERIFY(dialog.accepted_ink());
    QVERIFY(qAbs(dialog.accepted_ink()->capacity / dialog.accepted_ink()->use - 3930) <= 200);
}

void TestBrushPhotoDialog::photo_refused_data() {
    QTest::addColumn<QString>("photo");
    QTest::addColumn<QString>("message");
    // A photo of the pattern whose transfer broke off.
    QFile whole(
        photo_file(QStringLiteral("whole.jpg"), {brush_test_pattern()}, unknown_brush(), 2));
    QVERIFY(whole.open(QIODevice::ReadOnly));
    QFile damaged(QStringLiteral("damaged.jpg"));
    QVERIFY(damaged.open(QIODevice::WriteOnly));
    damaged.write(whole.readAll().left(int(whole.size() * 2 / 3)));
    damaged.close();
    const QString character = read_stroke_file(2);
    QTest::newRow("a character, not the pattern")
        << photo_file(QStringLiteral("character.jpg"), {character}, unknown_brush(), 4)
        << QStringLiteral("纸上找不到画笔测试的八笔：请拍摄画笔测试写出的纸");
    QTest::newRow("damaged") << QFileInfo(damaged).absoluteFilePath()
                             << QStringLiteral("照片文件已损坏，无法读取");
    QTest::newRow("no such file") << QStringLiteral("missing.jpg")
                                  << QStringLiteral("所选文件不是JPEG或PNG照片");
}

void TestBrushPhotoDialog::photo_refused() {
    QFETCH(QString, photo);
    QFETCH(QString, message);
    BrushPhotoDialog dialog(BrushCurve::default_curve());
    dialog.width_field(0)->setText(QStringLiteral("1.5"));
    dialog.read_photo(photo);
    QCOMPARE(messages->texts(), QStringList{message});
    QCOMPARE(dialog.width_field(0)->text(), QStringLiteral("1.5"));
}

void TestBrushPhotoDialog::typed_widths() {
    BrushPhotoDialog dialog(BrushCurve::default_curve());
    const QStringList widths{"1.6", "2.8", "4.0", "5.2", "6.4", "7.6", "8.0", "8.0"};
    for (int k = 0; k < 8; ++k)
        QTest::keyClicks(dialog.width_field(k), widths[k]);
    QVERIFY(dialog.fit());
    QVERIFY(dialog.fit()->flat_seen);
    QVERIFY(qAbs(dialog.fit()->per_depth - 1.2) < 0.01);
    QVERIFY(qAbs(dialog.fit()->curve.width_at(8) - 8.0) < 0.01);
    QTest::keyClicks(dialog.width_field(3), QStringLiteral("x"));
    QVERIFY(!dialog.fit());
    QCOMPARE(dialog.summary()->text(), QStringLiteral("深度4的宽度不是0到50之间的数"));
    QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("pushButton"))->isEnabled());
}

void TestBrushPhotoDialog::curve_used_from_the_next_character() {
    const QString store_path = QStringLiteral("glyphs/glyphs.bin");
    MainWindow window;
    const std::shared_ptr<GlyphTexts> texts = window.glyph_source();
    const BrushCurve broad = *BrushCurve::from_points({{0, 1.0}, {5, 9.0}});
    const QString before = texts->text(0x5929); // 天, typed
    window.brush().accept_brush_curve(broad);
    QCOMPARE(brush_points_text(texts->brush()), brush_points_text(broad));
    if (!QFile::exists(store_path))
        QSKIP("no glyph store: the build could not fetch the stroke-order data");
    const Parsed<std::shared_ptr<const GlyphStore>> opened = GlyphStore::open(store_path);
    QVERIFY2(opened, qPrintable(opened.error()));
    const std::shared_ptr<const GlyphStore> store = *opened;
    // A typed character and a built-in couplet's glyph are both made with the new brush.
    QCOMPARE(texts->text(0x5929), glyph_stroke_text(*store->record(0x5929), broad));
    QVERIFY(texts->text(0x5929) != before);
    QCOMPARE(texts->text(1), glyph_stroke_text(*store->record(builtin_glyph_character(1)), broad));
    QVERIFY(texts->text(1) != read_stroke_file(1));
}

void TestBrushPhotoDialog::kept_across_a_restart() {
    const BrushCurve accepted = *BrushCurve::from_points({{0, 0.6}, {7.5, 11.0}});
    InkFigures small_load;
    small_load.capacity = 2000;
    small_load.density = {{0, 0}, {0.4, 1}, {1, 1}};
    {
        MainWindow window;
        window.form().lineEdit->setText(QStringLiteral("80.50"));
        window.form().lineEdit_2->setText(QStringLiteral("140"));
        window.form().lineEdit_3->setText(QStringLiteral("15"));
        arm_state().set_lnkstone_position2({"1.5", "-240", "90.25"});
        window.ink().accept_ink_figures(small_load);
        window.brush().accept_brush_curve(accepted);
        QCOMPARE(window.ink().figures()->capacity, 2000.0);
    }
    arm_state().reset();
    {
        MainWindow window;
        QCOMPARE(window.form().lineEdit->text(), QStringLiteral("80.50"));
        QCOMPARE(window.form().lineEdit_2->text(), QStringLiteral("140"));
        QCOMPARE(window.form().lineEdit_3->text(), QStringLiteral("15"));
        QCOMPARE(window.form().lineEdit_4->text(), QStringLiteral("1.5 -240 90.25"));
        QCOMPARE(arm_state().lnkstone_position2(), (QStringList{"1.5", "-240", "90.25"}));
        QCOMPARE(window.job_settings()->down_height(), QStringLiteral("80.50"));
        QCOMPARE(brush_points_text(window.glyph_source()->brush()), brush_points_text(accepted));
        QVERIFY(window.ink().figures());
        QCOMPARE(window.ink().figures()->capacity, 2000.0);
        QCOMPARE(window.ink().figures()->density_at(0.2), 0.5);
        // A change typed now is kept once typing pauses.
        window.form().lineEdit_2->setText(QStringLiteral("130"));
    }
    // A file written by hand with values the fields cannot hold: those are left out.
    QFile file(QStringLiteral("kept_values.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[taught]\ndownHeight=abc\nspacing=130\npenLift=99\ninkStone=1 2\n"
               "[brush]\npoints=0 1, 0 2\n");
    file.close();
    arm_state().reset();
    MainWindow window;
    QCOMPARE(window.form().lineEdit->text(), QStringLiteral("85.30"));
    QCOMPARE(window.form().lineEdit_2->text(), QStringLiteral("130"));
    QCOMPARE(window.form().lineEdit_3->text(), QStringLiteral("20"));
    QCOMPARE(brush_points_text(window.glyph_source()->brush()),
             brush_points_text(BrushCurve::default_curve()));
}

void TestBrushPhotoDialog::written_line_checked() {
    MainWindow window;
    window.brush().check_work(); // nothing chosen yet
    QCOMPARE(messages->texts(), QStringList{"请先选择对联"});
    WrittenLine line;
    for (const char32_t c : {U'小', U'黄'}) {
        const Parsed<GlyphRecord> record = window.glyph_source()->glyph_record(int(c));
        if (!record)
            QSKIP("no glyph store: the build could not fetch the stroke-order data");
        line.glyphs.push_back(*record);
    }
    const QStringList texts{glyph_stroke_text(line.glyphs[0], BrushCurve::default_curve()),
                            glyph_stroke_text(line.glyphs[1], BrushCurve::default_curve())};
    WorkCheckDialog dialog({QStringLiteral("小"), QStringLiteral("黄")}, line);
    dialog.read_photo(photo_file(QStringLiteral("line.jpg"), texts, armsim::Brush{}, 5));
    QCOMPARE(messages->texts(), QStringList{"请先选择对联"});
    QCOMPARE(dialog.score().characters.size(), size_t(2));
    for (const CharacterScore& c : dialog.score().characters)
        QVERIFY2(c.overlap > 0.85, qPrintable(QString::number(c.overlap)));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("score_2"))
                ->text()
                .startsWith(QStringLiteral("“黄” 与字形重合")));
    dialog.resize(560, 560);
    dialog.grab().save(QStringLiteral("work_check_dialog.png"));
    dialog.read_photo(photo_file(QStringLiteral("empty.jpg"), {QStringLiteral("m 0 0 100\n")},
                                 armsim::Brush{}, 6));
    QCOMPARE(messages->texts().last(), QStringLiteral("纸上找不到所写的字：请拍摄写好的那一联"));
    QCOMPARE(dialog.score().characters.size(), size_t(2)); // the last score stays
}

QTEST_MAIN(TestBrushPhotoDialog)
#include "test_brush_photo_dialog.moc"
