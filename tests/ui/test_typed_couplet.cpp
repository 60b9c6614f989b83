// The typed couplet: "自定义对联…" and its dialog's refusals and acceptance as
// a table; the typed couplet chosen as a couplet button chooses, refused while
// a task runs, remembered across a restart; without a glyph store; and a typed
// couplet written against the arm simulator, both lines, frame by frame.
#include "base/logging.h"
#include "glyphs/glyph_record.h"
#include "glyphs/glyph_store.h"
#include "glyphs/glyph_texts.h"
#include "glyphs/stroke_file.h"
#include "job_window.h"
#include "tests/ui/couplet_dialog_access.h"
#include "tests/ui/job_phases.h"
#include "ui/couplet_dialog.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QTimer>

namespace {

QString read_all(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

struct Typed {
    QString offered_upper, offered_lower; // what the dialog offered
    bool stayed_open = false;             // "确定" left the dialog open (a refusal)
};

// Opens the dialog from the menu, types the two lines and presses "确定"; a
// dialog left open is then cancelled.
Typed type_couplet(MainWindow& window, const QString& upper, const QString& lower) {
    Typed typed;
    typed.stayed_open = press_couplet_dialog(window, [&](CoupletDialog& dialog) {
        auto* up = dialog.findChild<QLineEdit*>("lineEdit");
        auto* down = dialog.findChild<QLineEdit*>("lineEdit_2");
        typed.offered_upper = up->text();
        typed.offered_lower = down->text();
        up->setText(upper);
        down->setText(lower);
    });
    return typed;
}

bool no_couplet_button_checked(MainWindow& window) {
    for (int i = 0; i < couplet_count; ++i)
        if (window.form().couplet_button(i)->isChecked())
            return false;
    return true;
}

} // namespace

class TestTypedCouplet : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void dialog_refusals_and_acceptance_data();
    void dialog_refusals_and_acceptance();
    void left_out_characters_named_data();
    void left_out_characters_named();
    void chosen_like_a_couplet_button_and_remembered();
    void without_a_glyph_store();
    void remembered_file_data();
    void remembered_file();
    void store_damaged_or_cut_while_writing();
    void written_against_the_arm();

private:
    QString log_path;
};

void TestTypedCouplet::initTestCase() {
    if (!QFile::exists(QStringLiteral(ROZO_STAGE_DIR "/glyphs/glyphs.bin")))
        QSKIP("no glyph store: the build could not fetch the stroke-order data");
    log_path = QDir::current().absoluteFilePath("test.log");
    QFile::remove(log_path);
    install_log_files({log_path});
}

void TestTypedCouplet::dialog_refusals_and_acceptance_data() {
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<QString>("spacing");
    QTest::addColumn<QString>("settings"); // settings.ini's text, if any
    QTest::addColumn<QString>("refusal");  // empty: accepted
    QTest::addColumn<QString>("chosen");   // accepted: the two cleaned lines, "|" between

    QTest::newRow("upper line empty") << "， 。！ "
                                      << "天地"
                                      << "150"
                                      << ""
                                      << "上联不能为空"
                                      << "";
    QTest::newRow("lower line only ASCII") << "天地"
                                           << "abc 12?"
                                           << "150"
                                           << ""
                                           << "下联不能为空"
                                           << "";
    QTest::newRow("characters without data, named once") << "天𪚥地☃"
                                                         << "鑫A𪚥"
                                                         << "150"
                                                         << ""
                                                         << "没有这些字的笔画数据：𪚥、☃"
                                                         << "";
    QTest::newRow("past the default of nine") << "一二三四五六七八九十"
                                              << "天"
                                              << "150"
                                              << ""
                                              << "上联有10个字，每联最多9个字"
                                              << "";
    QTest::newRow("past the setting") << "春夏秋冬"
                                      << "天"
                                      << "150"
                                      << "[writing]\nmaxCharacters=3\n"
                                      << "上联有4个字，每联最多3个字"
                                      << "";
    QTest::newRow("past the sliding table's reach")
        << "天"
        << "一二三四五六七八"
        << "200"
        << ""
        << "下联有8个字，每联最多7个字（字距200时滑动台只能放7个字）"
        << "";
    QTest::newRow("nine reach 1200 at spacing 150") << "一二三四五六七八九"
                                                    << "龍"
                                                    << "150"
                                                    << ""
                                                    << ""
                                                    << "一二三四五六七八九|龍";
    QTest::newRow("blanks and punctuation removed") << " 春风得意，马蹄疾！"
                                                    << "一日看尽　长安花。"
                                                    << "150"
                                                    << ""
                                                    << ""
                                                    << "春风得意马蹄疾|一日看尽长安花";
    QTest::newRow("traditional, lines of different lengths") << "龍飛鳳舞"
                                                             << "鬱"
                                                             << "150"
                                                             << ""
                                                             << ""
                                                             << "龍飛鳳舞|鬱";
}

void TestTypedCouplet::dialog_refusals_and_acceptance() {
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(QString, spacing);
    QFETCH(QString, settings);
    QFETCH(QString, refusal);
    QFETCH(QString, chosen);
    JobWindow w({}, GlyphFixture::Kind::installed);
    if (!settings.isEmpty()) {
        QFile file("settings.ini");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings.toUtf8());
    }
    w.window->form().lineEdit_2->setText(spacing);
    const Typed typed = type_couplet(*w.window, upper, lower);
    if (!refusal.isEmpty()) {
        QCOMPARE(w.messages->texts(), QStringList{refusal});
        QVERIFY(typed.stayed_open);
        QVERIFY(arm_state().chose_couplet().empty());
        QVERIFY(w.window->form().plainTextEdit->toPlainText().isEmpty());
        return;
    }
    QCOMPARE(w.messages->texts(), QStringList());
    QVERIFY(!typed.stayed_open);
    const QStringList lines = chosen.split('|');
    QCOMPARE(arm_state().chose_couplet(), code_points(lines[0] + lines[1]));
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(),
             w.window->glyph_source()->text(lines[0].toUcs4().front()));
    QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
}

void TestTypedCouplet::left_out_characters_named_data() {
    QTest::addColumn<QString>("upper");
    QTest::addColumn<QString>("lower");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("named");  // in the question
    QTest::addColumn<QString>("chosen"); // the two cleaned lines, "|" between; empty: none
    QTest::newRow("Latin letters and digits, taken") << "春风得意Ab"
                                                     << "马蹄疾12" << 1 << "A、b、1、2"
                                                     << "春风得意|马蹄疾";
    QTest::newRow("declined: the dialog stays open") << "春风得意Ab"
                                                     << "马蹄疾" << 0 << "A、b"
                                                     << "";
    QTest::newRow("a sign and a code point without a character, each once")
        << "天$地$" << QString("山") + QChar(0x0378) + "水" << 1 << "$、U+0378"
        << "天地|山水";
}

void TestTypedCouplet::left_out_characters_named() {
    QFETCH(QString, upper);
    QFETCH(QString, lower);
    QFETCH(int, answer);
    QFETCH(QString, named);
    QFETCH(QString, chosen);
    JobWindow w({}, GlyphFixture::Kind::installed);
    w.messages->queue_answers({answer});
    const Typed typed = type_couplet(*w.window, upper, lower);
    QCOMPARE(w.messages->texts(),
             QStringList{QStringLiteral("这些字符不能书写，将被略去：%1。仍然选用？").arg(named)});
    QCOMPARE(typed.stayed_open, chosen.isEmpty());
    const QStringList lines = chosen.split('|');
    QCOMPARE(arm_state().chose_couplet(),
             chosen.isEmpty() ? std::vector<int>() : code_points(lines[0] + lines[1]));
}

void TestTypedCouplet::chosen_like_a_couplet_button_and_remembered() {
    JobWindow w({}, GlyphFixture::Kind::installed);
    w.window->form().pushButton_3->click();
    QVERIFY(w.window->form().pushButton_3->isChecked());
    type_couplet(*w.window, "福如东海", "寿比南山松");
    QVERIFY(no_couplet_button_checked(*w.window));
    QCOMPARE(arm_state().chose_couplet(), code_points("福如东海寿比南山松"));
    // A couplet button chooses its own again, and the typed couplet after it.
    w.window->form().pushButton_2->click();
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[1].glyph_ids);
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), read_stroke_file(14));

    // While a task runs nothing is chosen and the button pressed before stays.
    put_task_under_way(w.window->job_state());
    const Typed refused = type_couplet(*w.window, "鳳", "龍");
    QCOMPARE(w.messages->texts(), QStringList{"正在执行任务中"});
    QCOMPARE(refused.offered_upper, QStringLiteral("福如东海"));
    QCOMPARE(arm_state().chose_couplet(), couplet_table()[1].glyph_ids);
    QVERIFY(w.window->form().pushButton_2->isChecked());
    w.window->job_state().reset();

    // After a restart the dialog offers the couplet typed last.
    w.window.reset();
    w.window = std::make_unique<MainWindow>();
    w.window->update_check_timer().stop();
    const Typed offered = type_couplet(*w.window, "鳳", "龍");
    QCOMPARE(offered.offered_upper, QStringLiteral("鳳"));
    QCOMPARE(offered.offered_lower, QStringLiteral("龍"));
}

void TestTypedCouplet::without_a_glyph_store() {
    JobWindow w({}, GlyphFixture::Kind::small);
    type_couplet(*w.window, "小鑫", "五");
    QCOMPARE(w.messages->texts(),
             QStringList{"没有这些字的笔画数据：鑫\n没有安装字库，只有内置对联的字可写"});
    // The built-in couplets' characters are still written, from their files.
    type_couplet(*w.window, "小五", "十");
    QCOMPARE(w.messages->texts().size(), 1);
    QCOMPARE(arm_state().chose_couplet(), code_points("小五十"));
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), GlyphFixture::small_text(1));
    QVERIFY(read_all(log_path).contains("no glyph store"));
}

void TestTypedCouplet::remembered_file_data() {
    QTest::addColumn<QString>("kind");       // what typed_couplet.ini is
    QTest::addColumn<QByteArray>("content"); // its bytes, or the link's target's
    QTest::addColumn<QString>("offered");    // the upper line offered
    QTest::addColumn<bool>("refused");       // the operator is told it cannot be read
    const QByteArray sound = QStringLiteral("[couplet]\nupper=小五\nlower=十\n").toUtf8();
    QTest::newRow("sound") << "file" << sound << "小五" << false;
    QTest::newRow("a link to another file") << "link" << sound << "" << true;
    // A stored list that claims 2^31 - 1 entries, which QSettings cannot read.
    QTest::newRow("a list claiming billions of entries")
        << "file"
        << QByteArray("[couplet]\nupper=@Variant(\\x00\\x00\\x00\\x0b\\x7f\\xff\\xff\\xff)\n") << ""
        << true;
    QTest::newRow("a list of texts")
        << "file" << QByteArray("[couplet]\nupper=a,b\n") << "" << true;
    QTest::newRow("a huge file") << "file"
                                 << "[couplet]\nupper=" + QByteArray(1 << 20, 'a') << "" << true;
    QTest::newRow("a folder") << "folder" << QByteArray() << "" << true;
}

// The couplet typed last is read only from a small file of its own and kept by
// replacing the file: a link is replaced, never written through.
void TestTypedCouplet::remembered_file() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(QString, offered);
    QFETCH(bool, refused);
    MemoryJobWindow w({}, GlyphFixture::Kind::small);
    const QString name = QStringLiteral("typed_couplet.ini");
    QFile file(kind == "link" ? QStringLiteral("elsewhere.ini") : name);
    if (kind == "folder") {
        QVERIFY(QDir().mkdir(name));
    } else {
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        file.close();
    }
    if (kind == "link")
        QVERIFY(QFile::link(file.fileName(), name));
    const Typed typed = type_couplet(*w.window, "五十", "小");
    if (kind == "link") {
        QCOMPARE(read_all(file.fileName()).toUtf8(), content);
        QVERIFY(!QFileInfo(name).isSymLink());
    }
    QCOMPARE(arm_state().chose_couplet(), code_points("五十小"));
    QCOMPARE(typed.offered_upper, offered);
    QCOMPARE(w.messages->texts(),
             refused ? QStringList{"上次输入的对联无法读取（typed_couplet.ini），请重新输入"}
                     : QStringList());
    if (kind == "folder")
        return; // nothing can take a folder's place
    QVERIFY(QFileInfo(name).isFile());
    QCOMPARE(QDir().entryList({name + ".*"}, QDir::AllEntries | QDir::System), QStringList());
    const Typed again = type_couplet(*w.window, "五", "小");
    QCOMPARE(again.offered_upper, QStringLiteral("五十"));
    QCOMPARE(again.offered_lower, QStringLiteral("小"));
}

// A store of its own with four characters of one short stroke and 坏, whose
// record is damaged: the damage is named when the couplet is typed; the store
// cut short while a line is written stops the line at the character it can no
// longer read, and nothing crashes.
void TestTypedCouplet::store_damaged_or_cut_while_writing() {
    MemoryJobWindow w(quickest_arm, GlyphFixture::Kind::small);
    w.drop_fixed_pauses();
    std::map<char32_t, QByteArray> blocks;
    int k = 0;
    for (const char32_t c : {U'天', U'地', U'人', U'和'}) {
        GlyphRecord glyph;
        const int x = 6000 + 500 * k++;
        glyph.strokes = {{{x, 7000, 3000}, {x + 200, 7200, 3000}, {x + 400, 7400, 3000}}};
        blocks[c] = encode_glyph_record(glyph);
    }
    blocks[U'坏'] = QByteArray("\0\0\0\x08garbage!", 12);
    QVERIFY(QDir().mkpath("glyphs"));
    QFile store(QStringLiteral("glyphs/glyphs.bin"));
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write(encode_glyph_store(blocks));
    store.close();

    const Typed refused = type_couplet(*w.window, "天坏", "地坏");
    QVERIFY(refused.stayed_open);
    QCOMPARE(w.messages->texts(), QStringList{"这些字的笔画数据已损坏：坏"});
    QVERIFY(arm_state().chose_couplet().empty());
    QVERIFY(read_all(log_path).contains("U+574F in the glyph store: glyph record"));

    type_couplet(*w.window, "天人", "地和");
    QCOMPARE(arm_state().chose_couplet(), code_points("天人地和"));
    QVERIFY(w.connect_arm());
    w.mark();
    w.window->form().pushButton_17->click();
    QVERIFY(w.wait_story_has(QStringLiteral("paths 1"), 30000));
    QVERIFY(store.resize(0));
    // The upper line goes on from what it has read; the lower line's preview and
    // its first character read the store again.
    QVERIFY(
        wait_until([&] { return w.window->job_state().phase() == JobPhase::lower_next; }, 60000));
    w.window->form().pushButton_17->click();
    QVERIFY(wait_until([&] { return w.window->job_state().phase() == JobPhase::stalled; }, 60000));
    QVERIFY(read_all(log_path).contains("U+5730 in the glyph store cannot be read"));
    QCOMPARE(w.messages->texts().size(), 1);
}

void TestTypedCouplet::written_against_the_arm() {
    JobWindow w(quickest_arm, GlyphFixture::Kind::installed);
    w.drop_fixed_pauses();
    QVERIFY(w.connect_arm());
    // 鑫 occurs three times and is converted once; 龍 is traditional.
    type_couplet(*w.window, "鑫龍鑫", "鑫");
    const std::shared_ptr<GlyphTexts> texts = w.window->glyph_source();
    const int upper_strokes[] = {24, 16, 24};
    for (const std::vector<int>& line : {code_points("鑫龍鑫"), code_points("鑫")}) {
        w.mark();
        w.window->form().pushButton_17->click();
        QVERIFY(w.window->job().writing_job());
        QCOMPARE(w.window->job().writing_job()->glyphs(), line);
        QVERIFY(wait_until(
            [&] {
                return !w.job_running() &&
                       w.window->form().pushButton_17->text() == QStringLiteral("开始");
            },
            120000));
        QTest::qWait(50);
        const bool upper = line.size() == 3;
        QStringList want{"devices?"};
        if (upper)
            want << "table enable 0"
                 << "table enable 1";
        want << "zero"
             << "table at zero?";
        for (size_t i = 0; i < line.size(); ++i) {
            const int strokes = cut_strokes(texts->text(line[i])).size();
            QCOMPARE(strokes, upper ? upper_strokes[i] : 24);
            want << frame_story::character_cycle(QString::number(150 * i), strokes);
        }
        QCOMPARE(w.story(), want);
        if (upper)
            QCOMPARE(w.window->job_state().phase(), JobPhase::lower_next);
        else
            QCOMPARE(w.window->job_state().phase(), JobPhase::upper_next);
    }
    QCOMPARE(w.window->form().plainTextEdit->toPlainText(), texts->text(U'鑫'));
    QCOMPARE(texts->conversions(), 2);
    QCOMPARE(w.messages->texts(), QStringList());
}

QTEST_MAIN(TestTypedCouplet)
#include "test_typed_couplet.moc"
