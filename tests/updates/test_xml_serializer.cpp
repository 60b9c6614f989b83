// The version files' serializer: DOM in, bytes out.
#include "updates/xml_serializer.h"

#include <QtTest>

namespace {

const QByteArray declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

// The tree of bytes the test expects to parse; a refusal fails the test with its reason.
QDomDocument parse(const QByteArray& bytes) {
    const Parsed<QDomDocument> parsed = parse_document(bytes);
    if (!parsed) {
        QTest::qFail(qPrintable(parsed.error()), __FILE__, __LINE__);
        return QDomDocument();
    }
    return *parsed;
}

// What the serializer writes: the bytes, or "refused: " and why.
QByteArray written_of(const QDomDocument& document) {
    const Parsed<QByteArray> written = serialize_document(document);
    return written ? *written : "refused: " + written.error().toUtf8();
}

} // namespace

class XmlSerializerTest : public QObject {
    Q_OBJECT

private slots:
    void writes_parsed_documents_data();
    void writes_parsed_documents();
    void keeps_empty_text_apart_from_no_child();
    void escapes_set_values();
    void refuses_what_xml_cannot_carry_data();
    void refuses_what_xml_cannot_carry();
    void refuses_what_cannot_stand_outside_the_root();
};

void XmlSerializerTest::writes_parsed_documents_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("output"); // after the declaration

    QTest::newRow("root on the declaration's line, outer white space gone")
        << QByteArray("<?xml version=\"1.0\"?>\n\n<r>\n  <a>1</a>\n</r>\n")
        << QByteArray("<r>\n  <a>1</a>\n</r>");
    QTest::newRow("comments and indentation kept")
        << QByteArray("<r>\n\t<!-- keep me -->\n    <a>x</a>\n\n</r>")
        << QByteArray("<r>\n\t<!-- keep me -->\n    <a>x</a>\n\n</r>");
    QTest::newRow("attributes in alphabetical order")
        << QByteArray("<r><a zeta=\"1\" alpha=\"2\" mid=\"3\"/></r>")
        << QByteArray("<r><a alpha=\"2\" mid=\"3\" zeta=\"1\"/></r>");
    QTest::newRow("no child: empty-element tag")
        << QByteArray("<r><a></a><b/></r>") << QByteArray("<r><a/><b/></r>");
    QTest::newRow("entities in text and attributes")
        << QByteArray("<r a=\"&quot;&amp;&lt;&gt;\">&amp; &lt; &gt; \" '</r>")
        << QByteArray("<r a=\"&quot;&amp;&lt;&gt;\">&amp; &lt; &gt; &quot; '</r>");
    QTest::newRow("declared GBK written as UTF-8")
        << QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?><r>\xd0\xde\xb8\xb4</r>")
        << QString::fromUtf8("<r>修复</r>").toUtf8();
    QTest::newRow("comment before the root kept in order")
        << QByteArray("<!-- head --><r/>") << QByteArray("<!-- head --><r/>");
    QTest::newRow("CDATA and processing instruction kept")
        << QByteArray("<r><![CDATA[a<b]]><?app run?></r>")
        << QByteArray("<r><![CDATA[a<b]]><?app run?></r>");
}

void XmlSerializerTest::writes_parsed_documents() {
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, output);
    const QByteArray written = written_of(parse(input));
    QCOMPARE(written, declaration + output);
    QVERIFY(!written.startsWith("\xef\xbb\xbf"));
}

void XmlSerializerTest::keeps_empty_text_apart_from_no_child() {
    QDomDocument document = parse("<r><a>old</a><b/></r>");
    document.documentElement().firstChildElement("a").firstChild().toText().setData(QString());
    QCOMPARE(written_of(document), declaration + "<r><a></a><b/></r>");
}

void XmlSerializerTest::escapes_set_values() {
    QDomDocument document = parse("<r><info>x</info></r>");
    QDomElement info = document.documentElement().firstChildElement("info");
    info.firstChild().toText().setData(QStringLiteral("R&D <beta> \"quoted\""));
    info.setAttribute("note", QStringLiteral("a<b&c>\"d\""));
    const QByteArray written = written_of(document);
    QCOMPARE(written, declaration + "<r><info note=\"a&lt;b&amp;c&gt;&quot;d&quot;\">"
                                    "R&amp;D &lt;beta&gt; &quot;quoted&quot;</info></r>");
    // What was written reads back unchanged.
    const QDomElement reread = parse(written).documentElement().firstChildElement("info");
    QCOMPARE(reread.text(), QStringLiteral("R&D <beta> \"quoted\""));
    QCOMPARE(reread.attribute("note"), QStringLiteral("a<b&c>\"d\""));
}

void XmlSerializerTest::refuses_what_xml_cannot_carry_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("control character") << QString::fromLatin1("a\x01z");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800));
    QTest::newRow("U+FFFF") << QString(QChar(0xFFFF));
}

void XmlSerializerTest::refuses_what_xml_cannot_carry() {
    QFETCH(QString, text);
    QDomDocument document = parse("<r><a>x</a></r>");
    document.documentElement().firstChild().firstChild().toText().setData(text);
    const Parsed<QByteArray> written = serialize_document(document);
    QVERIFY(!written);
    QVERIFY(written.error().contains("which XML cannot carry"));
}

void XmlSerializerTest::refuses_what_cannot_stand_outside_the_root() {
    // The reader takes this declaration and leaves "&x;" beside the root.
    const QDomDocument document = parse("<?xml version=\"1.0\" encoding=\"utf-8&x;\"?><r>a</r>");
    const Parsed<QByteArray> written = serialize_document(document);
    QVERIFY(!written);
    QCOMPARE(written.error(),
             QStringLiteral("the document holds \"&x;\" outside its root element, which cannot "
                            "be written"));
}

QTEST_APPLESS_MAIN(XmlSerializerTest)
#include "test_xml_serializer.moc"
