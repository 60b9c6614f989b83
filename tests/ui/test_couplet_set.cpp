// The whole set typed into "自定义对联…": its fields refused and accepted with
// the preview following; lines that look swapped offered to be swapped; and a
// set written against the arm simulator, the upper line with its recipient on
// the first start, the lower line with its signature and the scroll on the
// second, every character at the table position its layout gives.
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_file.h"
#include "job_window.h"
#include "layout/set_layout.h"
#include "tests/ui/couplet_dialog_access.h"
#include "tests/ui/job_phases.h"
#include "ui/set_preview.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTimer>

namespace {

struct SetFields {
    QString upper, lower, scroll;
    int size = 120;
    QString recipient, name;
    int square = 0;
};

struct Typed {
    bool stayed_open = false;
    bool previewed = false;
    QString problem; // under the preview
    SetRequest request;
};

// Opens the dialog, fills it in, waits for the preview and presses "确定"; a
// dialog left open is then cancelled.
Typed type_set(MainWindow& window, const SetFields& f) {
    Typed typed;
    typed.stayed_open = press_couplet_dialog(window, [&](CoupletDialog& dialog) {
        dialog.findChild<QLineEdit*>("lineEdit")->setText(f.upper);
        dialog.findChild<QLineEdit*>("lineEdit_2")->setText(f.lower);
        dialog.findChild<QLineEdit*>("lineEdit_3")->setText(f.scroll);
        dialog.findChild<QLineEdit*>("lineEdit_4")->setText(f.recipient);
        dialog.findChild<QLineEdit*>("lineEdit_5")->setText(f.name);
        dialog.findChild<QSpinBox*>("spinBox")->setValue(f.size);
        dialog.findChild<QComboBox*>("comboBox")->setCurrentIndex(f.square);
        auto* problem = dialog.findChild<QLabel*>("label_problem");
        wait_until([&] { return dialog.preview_settled(); }, 5000);
        typed.previewed = dialog.preview()->showing();
        typed.problem = problem->text();
        typed.request = dialog.request();
    });
    return typed;
}

} // namespace

class TestCoupletSet : public QObject {
    Q_OBJECT
private slots:
    void fields_refused_and_accepted_data() {
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("scroll of one")
            << QStringLiteral("福") << 120 << QString() << QStringLiteral("横批须有2到8个字");
        QTest::newRow("no room for the recipient")
            << QString() << 120 << QStringLiteral("王先生")
            << QStringLiteral("上联旁放不下落款：字号请不大于80");
        QTest::newRow("scroll and recipient")
            << QStringLiteral("万象更新") << 72 << QStringLiteral("王先生") << QString();
    }
    void fields_refused_and_accepted() {
        QFETCH(QString, scroll);
        QFETCH(int, size);
        QFETCH(QString, recipient);
        QFETCH(QString, refusal);
        JobWindow w(quick_arm, GlyphFixture::Kind::installed);
        const Typed typed =
            type_set(*w.window, {QStringLiteral("天增岁月人增寿"), QStringLiteral("春满乾坤福满门"),
                                 scroll, size, recipient, QString()});
        QCOMPARE(typed.problem, refusal);
        QCOMPARE(typed.previewed, refusal.isEmpty());
        QCOMPARE(typed.stayed_open, !refusal.isEmpty());
        QCOMPARE(w.messages->texts(), refusal.isEmpty() ? QStringList() : QStringList{refusal});
        if (refusal.isEmpty()) {
            // The first start writes the upper line and the recipient.
            const std::vector<int> chosen = arm_state().chose_couplet();
            QCOMPARE(int(chosen.size()), 7 + 3 + 7 + 4);
            QCOMPARE(chosen.front(), placed_glyph_base);
            QCOMPARE(w.window->glyph_source()->placed(chosen[7])->character, U'王');
        }
    }

    void swapped_lines_offered_to_swap_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("upper_written");
        QTest::newRow("swapped") << 1 << QStringLiteral("大地回春风光好");
        QTest::newRow("kept as typed") << 0 << QStringLiteral("人间带笑喜事多");
    }
    void swapped_lines_offered_to_swap() {
        QFETCH(int, answer);
        QFETCH(QString, upper_written);
        JobWindow w(quick_arm, GlyphFixture::Kind::installed);
        if (!QFile::exists(QStringLiteral("glyphs/tones.txt")))
            QSKIP("no tone table: the build found no Unihan data");
        w.messages->queue_answers({answer});
        const Typed typed =
            type_set(*w.window, {QStringLiteral("人间带笑喜事多"), QStringLiteral("大地回春风光好"),
                                 QString(), 120, QString(), QString()});
        QVERIFY(!typed.stayed_open);
        QCOMPARE(w.messages->texts().size(), 1);
        const std::vector<int> chosen = arm_state().chose_couplet();
        const std::vector<int> upper = code_points(upper_written);
        QCOMPARE(std::vector<int>(chosen.begin(), chosen.begin() + 7), upper);
    }

    void written_against_the_arm() {
        JobWindow w(quickest_arm, GlyphFixture::Kind::installed);
        w.drop_fixed_pauses();
        QVERIFY(w.connect_arm());
        const Typed typed =
            type_set(*w.window, {QStringLiteral("天增岁月人增寿"), QStringLiteral("春满乾坤福满门"),
                                 QStringLiteral("万象更新"), 60, QStringLiteral("王先生"),
                                 QStringLiteral("李四")});
        QVERIFY(!typed.stayed_open);
        const SetLayoutCheck laid = lay_out_set(typed.request);
        QVERIFY(laid.layout);
        const std::shared_ptr<GlyphTexts> texts = w.window->glyph_source();
        const std::vector<std::vector<int>> lines = job_lines(*laid.layout);
        QCOMPARE(int(lines.size()), 2);
        for (std::size_t l = 0; l < lines.size(); ++l) {
            w.mark();
            w.window->form().pushButton_17->click();
            QVERIFY(w.window->job().writing_job());
            QVERIFY(wait_until(
                [&] {
                    return !w.job_running() &&
                           w.window->form().pushButton_17->text() == QStringLiteral("开始");
                },
                240000));
            QTest::qWait(50);
            QStringList want{"devices?"};
            if (l == 0)
                want << "table enable 0"
                     << "table enable 1";
            want << "zero"
                 << "table at zero?";
            for (const int index : lines[l]) {
                const PlacedCharacter& c = laid.layout->characters[std::size_t(index)];
                const int strokes = cut_strokes(texts->text(placed_glyph_base + index)).size();
                want << frame_story::character_cycle(QString::number(c.table_position, 'g', 10),
                                                     strokes);
            }
            QCOMPARE(w.story(), want);
        }
        QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
        QCOMPARE(w.messages->texts(), QStringList());
    }

    // A scroll or a square alone is one strip: one start writes it, and then the
    // set is done, with no second line left to start.
    void one_strip_done_in_one_start_data() {
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<int>("square");
        QTest::newRow("scroll alone") << QStringLiteral("万象更新") << 0;
        QTest::newRow("square alone") << QString() << 1;
    }
    void one_strip_done_in_one_start() {
        QFETCH(QString, scroll);
        QFETCH(int, square);
        JobWindow w(quickest_arm, GlyphFixture::Kind::installed);
        w.drop_fixed_pauses();
        QVERIFY(w.connect_arm());
        SetFields fields;
        fields.scroll = scroll;
        fields.square = square;
        const Typed typed = type_set(*w.window, fields);
        QVERIFY2(!typed.stayed_open, qPrintable(typed.problem));
        const SetLayoutCheck laid = lay_out_set(typed.request);
        QVERIFY(laid.layout);
        QCOMPARE(int(job_lines(*laid.layout).size()), 1);
        w.window->form().pushButton_17->click();
        QVERIFY(w.window->job().writing_job());
        QCOMPARE(int(w.window->job().writing_job()->glyphs().size()),
                 int(laid.layout->characters.size()));
        QVERIFY(wait_until(
            [&] {
                return !w.job_running() &&
                       w.window->form().pushButton_17->text() == QStringLiteral("开始");
            },
            240000));
        QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
        QVERIFY(!w.window->job_state().task_in_progress());
        QCOMPARE(w.messages->texts(), QStringList());
    }
};

QTEST_MAIN(TestCoupletSet)
#include "test_couplet_set.moc"
