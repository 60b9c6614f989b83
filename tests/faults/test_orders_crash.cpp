// The controller killed (SIGKILL) at many moments of an order against the
// arm simulator, then started again on the same journal: across both runs
// every character reached the arm whole and in order, as one run without a
// kill sends them; only the one under way at the kill is sent again.
#include "orders/journal_file.h"
#include "tests/job/frame_story.h"
#include "tests/support/armsim_process.h"
#include "tests/support/waiting.h"

#include <QProcess>
#include <QtTest>

#include <signal.h>

namespace {

const QStringList quickest_arm{"--rate", "1000", "--speed", "6400", "--table-time", "0"};

// The controller as an arm of orders without a screen.
class Controller {
public:
    Controller(const QString& device, const QString& journal) {
        process.setProgram(QStringLiteral(ROZO_STAGE_DIR "/Rozovoreziz"));
        process.setArguments({"--serve-orders", device, "--journal", journal});
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start();
        process.waitForStarted(5000);
    }
    ~Controller() { kill(); }
    void kill() {
        if (process.state() == QProcess::NotRunning)
            return;
        ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
        process.waitForFinished(5000);
    }

private:
    QProcess process;
};

bool is_path(const QString& frame) {
    return frame_story::bytes_of(frame).value(3) == 70;
}

// Each character's path packets: the runs of them, other frames between.
QList<QStringList> characters_of(const QStringList& hex) {
    QList<QStringList> blocks;
    bool in_block = false;
    for (const QString& frame : hex) {
        if (!is_path(frame)) {
            in_block = false;
            continue;
        }
        if (!in_block)
            blocks << QStringList();
        in_block = true;
        blocks.last() << frame;
    }
    return blocks;
}

int path_frames(const QStringList& hex) {
    return static_cast<int>(std::count_if(hex.begin(), hex.end(), is_path));
}

OrdersState one_order() {
    OrdersState s;
    s.queue.add(QStringLiteral("小黄城"), QStringLiteral("五里十"));
    return s;
}

bool written(const QString& journal) {
    const OrdersState s = load_journal_file(journal).state;
    return s.history.size() == 1 && !s.running;
}

} // namespace

class TestOrdersCrash : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void killed_and_started_again_data();
    void killed_and_started_again();

private:
    // The characters' path packets of the order written without a kill.
    QList<QStringList> whole;
};

void TestOrdersCrash::initTestCase() {
    QTemporaryDir dir;
    const QString journal = dir.filePath("orders.journal");
    QCOMPARE(save_journal_file(journal, one_order()), QString());
    ArmsimProcess arm(quickest_arm);
    QVERIFY(arm.started());
    Controller controller(arm.device(), journal);
    QVERIFY(wait_until([&] { return written(journal); }, 60000));
    whole = characters_of(arm.frame_hex());
    QCOMPARE(whole.size(), 6);
}

void TestOrdersCrash::killed_and_started_again_data() {
    // The kill comes once the arm has this many path packets of the order,
    // then (if named) the first frame of this word after them.
    QTest::addColumn<int>("characters");   // whole characters received first
    QTest::addColumn<double>("into_next"); // and this part of the next one's packets
    QTest::addColumn<QString>("then");
    QTest::addColumn<bool>("half_written_journal"); // a save cut off by the kill
    QTest::newRow("as the first character's dip begins") << 0 << 0.0 << "c1" << false;
    QTest::newRow("first packet of the first character") << 0 << 0.01 << "" << false;
    QTest::newRow("middle of the second character") << 1 << 0.5 << "" << false;
    QTest::newRow("second character's paths done") << 2 << 0.0 << "" << false;
    QTest::newRow("the arm home after the upper line") << 3 << 0.0 << "table zero" << false;
    QTest::newRow("middle of the lower line's first character") << 3 << 0.5 << "" << false;
    QTest::newRow("while the journal is saved, last character") << 5 << 0.3 << "" << true;
}

void TestOrdersCrash::killed_and_started_again() {
    QFETCH(int, characters);
    QFETCH(double, into_next);
    QFETCH(QString, then);
    QFETCH(bool, half_written_journal);
    QTemporaryDir dir;
    const QString journal = dir.filePath("orders.journal");
    QCOMPARE(save_journal_file(journal, one_order()), QString());
    ArmsimProcess arm(quickest_arm);
    QVERIFY(arm.started());

    int packets = 0;
    for (int i = 0; i < characters; ++i)
        packets += whole[i].size();
    if (characters < whole.size())
        packets += static_cast<int>(into_next * whole[characters].size() + 0.999);
    int killed_at = 0;
    {
        Controller first(arm.device(), journal);
        QVERIFY(wait_until(
            [&] {
                const QStringList hex = arm.frame_hex();
                int seen = 0;
                for (int i = 0; i < hex.size(); ++i) {
                    seen += is_path(hex[i]);
                    if (seen < packets || (packets > 0 && seen == packets && !is_path(hex[i])))
                        continue;
                    if (then.isEmpty())
                        return true;
                    const QStringList rest = hex.mid(i + 1);
                    for (const QString& f : rest)
                        if (frame_story::word(f) == then)
                            return true;
                    return false;
                }
                return false;
            },
            60000));
        first.kill();
    }
    if (half_written_journal) {
        // What a kill in the middle of a save leaves: a part of the next copy.
        QFile temp(journal + ".tmp");
        QVERIFY(temp.open(QIODevice::WriteOnly));
        OrdersState next = load_journal_file(journal).state;
        next.sequence += 1;
        temp.write(encode_journal(next).left(40));
    }
    QVERIFY(!load_journal_file(journal).from.isEmpty());
    Controller second(arm.device(), journal);
    QVERIFY(wait_until([&] { return written(journal); }, 60000));

    const QStringList hex = arm.frame_hex();
    // The first run's frames end where the second run's connect begins: what
    // the first wrote just before the kill may reach armsim's log only after
    // the kill, once armsim has read it from the line.
    for (int i = 0, links = 0; i < hex.size() && !killed_at; ++i)
        if (frame_story::word(hex[i]).startsWith(QLatin1String("link ")) && ++links == 2)
            killed_at = i;
    QVERIFY2(killed_at > 0, "the second run's connect is not in armsim's log");
    QList<QStringList> before = characters_of(hex.mid(0, killed_at));
    const QList<QStringList> after = characters_of(hex.mid(killed_at));
    // The character under way at the kill, its packets cut off or all sent but
    // not yet reported drawn, is sent again whole; before it, each as it was.
    if (!before.isEmpty() && before.last() != whole.value(before.size() - 1)) {
        const QStringList& cut = before.last();
        QVERIFY2(whole.value(before.size() - 1).mid(0, cut.size()) == cut,
                 "the character cut off is not the start of what was to be sent");
        before.removeLast();
    } else if (!before.isEmpty() && !after.isEmpty() && before.last() == after.first()) {
        before.removeLast();
    }
    QCOMPARE(before.size() + after.size(), whole.size());
    QCOMPARE(before + after, whole);
    QCOMPARE(path_frames(hex.mid(0, killed_at)) > 0, packets > 0);
}

QTEST_GUILESS_MAIN(TestOrdersCrash)
#include "test_orders_crash.moc"
