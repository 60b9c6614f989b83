// The main window's form: at its default size every widget stands exactly at
// its rectangle; a larger window grows the picture by the growth and moves the
// controls beside and below it, nothing overlapping, everything inside; the
// window takes no size below its default.
#include "link/arm_state.h"
#include "tests/support/message_recorder.h"
#include "ui/main_window.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

struct Placed {
    const char* name;
    QRect rect;
};

// The form's rectangles in the central widget at the default size.
const std::vector<Placed>& default_rects() {
    static const std::vector<Placed> rects{
        {"comboBox", {20, 10, 201, 31}},
        {"pushButton_15", {250, 10, 91, 31}},
        {"pushButton_16", {370, 10, 91, 31}},
        {"pushButton_17", {480, 10, 91, 31}},
        {"pushButton_19", {590, 10, 91, 31}},
        {"pushButton_21", {710, 10, 91, 31}},
        {"label", {80, 70, 91, 21}},
        {"label_3", {400, 70, 91, 21}},
        {"label_2", {810, 70, 81, 21}},
        {"line", {210, 80, 16, 521}},
        {"line_2", {690, 80, 16, 521}},
        {"widget", {20, 100, 191, 461}},
        {"frame", {230, 100, 461, 461}},
        {"plainTextEdit", {710, 100, 291, 331}},
        {"pushButton_13", {710, 440, 101, 31}},
        {"lineEdit", {850, 440, 151, 31}},
        {"pushButton_18", {710, 480, 101, 31}},
        {"lineEdit_3", {850, 480, 151, 31}},
        {"pushButton_20", {710, 520, 101, 31}},
        {"lineEdit_4", {850, 520, 151, 31}},
        {"pushButton_14", {710, 560, 121, 31}},
        {"lineEdit_2", {850, 560, 151, 31}},
        // The jog controls below the picture.
        {"jog_panel", {230, 568, 461, 31}},
        {"jog_readout", {230, 603, 461, 22}},
    };
    return rects;
}

// What grows with the window: the picture, the text view beside it and the two separators.
bool grows(const QString& name) {
    return name == "frame" || name == "plainTextEdit" || name == "line" || name == "line_2";
}

} // namespace

class TestForm : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void default_geometry_data();
    void default_geometry();
    void grown_window_data();
    void grown_window();

private:
    QWidget* child(const char* name) const;
    std::unique_ptr<MessageRecorder> messages;
    std::unique_ptr<MainWindow> window;
};

void TestForm::init() {
    arm_state().reset();
    messages = std::make_unique<MessageRecorder>();
    window = std::make_unique<MainWindow>();
    window->update_check_timer().stop();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void TestForm::cleanup() {
    window.reset();
    messages.reset();
    arm_state().reset();
}

QWidget* TestForm::child(const char* name) const {
    return window->form().centralwidget->findChild<QWidget*>(QLatin1String(name));
}

void TestForm::default_geometry_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    for (const Placed& p : default_rects())
        QTest::newRow(p.name) << QString::fromLatin1(p.name) << p.rect;
}

void TestForm::default_geometry() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QCOMPARE(window->size(), QSize(1022, 692));
    QWidget* widget = child(qPrintable(name));
    QVERIFY(widget);
    QCOMPARE(widget->parentWidget(), window->form().centralwidget);
    QCOMPARE(widget->geometry(), rect);
}

void TestForm::grown_window_data() {
    QTest::addColumn<QSize>("asked");
    QTest::addColumn<QSize>("growth"); // what the window takes beyond its default size
    QTest::newRow("wider and taller") << QSize(1222, 842) << QSize(200, 150);
    QTest::newRow("wider only") << QSize(1323, 692) << QSize(301, 0);
    QTest::newRow("taller only") << QSize(1022, 943) << QSize(0, 251);
    QTest::newRow("asked smaller: stays at the default") << QSize(800, 500) << QSize(0, 0);
    QTest::newRow("narrower but taller") << QSize(900, 792) << QSize(0, 100);
}

void TestForm::grown_window() {
    QFETCH(QSize, asked);
    QFETCH(QSize, growth);
    QCOMPARE(window->minimumSize(), QSize(1022, 692));
    QWidget* frame = child("frame");
    window->resize(asked);
    QTRY_COMPARE(frame->size(), QSize(461, 461) + growth);
    QCOMPARE(window->size(), QSize(1022, 692) + growth);

    const QRect inside = window->form().centralwidget->rect();
    for (const Placed& p : default_rects()) {
        const QRect now = child(p.name)->geometry();
        QVERIFY2(inside.contains(now), p.name);
        if (!grows(QLatin1String(p.name)))
            QVERIFY2(now.size() == p.rect.size(), p.name);
        // Nothing comes to overlap what it stood clear of (the separators touch
        // their neighbours by a pixel already).
        for (const Placed& q : default_rects()) {
            if (&p == &q || p.rect.intersects(q.rect))
                continue;
            QVERIFY2(!now.intersects(child(q.name)->geometry()),
                     qPrintable(QStringLiteral("%1 over %2").arg(p.name, q.name)));
        }
    }
    // The controls right of the picture follow its right edge, those below its lower one.
    QCOMPARE(child("plainTextEdit")->x() - (frame->x() + frame->width()), 710 - 691);
    QCOMPARE(child("lineEdit_2")->y() + 31 - (frame->y() + frame->height()), 591 - 561);
    QCOMPARE(child("jog_panel")->y() - (frame->y() + frame->height()), 568 - 561);
    // The couplet column and the command row stand where they stood.
    QCOMPARE(child("widget")->geometry(), QRect(20, 100, 191, 461));
    QCOMPARE(child("pushButton_17")->geometry(), QRect(480, 10, 91, 31));
}

QTEST_MAIN(TestForm)
#include "test_form.moc"
