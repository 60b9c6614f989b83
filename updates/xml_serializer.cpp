#include "updates/xml_serializer.h"

#include "base/guarded.h"

#include <QBuffer>
#include <QStringList>
#include <QXmlInputSource>
#include <QXmlSimpleReader>

#include <algorithm>

namespace {

bool is_xml_char(uint c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// Fails on characters that no XML parser accepts, including lone surrogates.
void check_characters(const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        uint c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFF;
        }
        if (!is_xml_char(c)) {
            fail(QStringLiteral("the text contains the character U+%1, which XML cannot carry")
                     .arg(c, 4, 16, QLatin1Char('0')));
        }
    }
}

void append_escaped(QString& out, const QString& text) {
    check_characters(text);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
}

void append_node(QString& out, const QDomNode& node);

void append_element(QString& out, const QDomElement& element) {
    const QString name = element.tagName();
    out += QLatin1Char('<') + name;
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.length(); ++i)
        names << attributes.item(i).nodeName();
    std::sort(names.begin(), names.end());
    for (const QString& attribute : names) {
        out += QLatin1Char(' ') + attribute + QLatin1String("=\"");
        append_escaped(out, element.attribute(attribute));
        out += QLatin1Char('"');
    }
    if (!element.hasChildNodes()) {
        out += QLatin1String("/>");
        return;
    }
    out += QLatin1Char('>');
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling())
        append_node(out, child);
    out += QLatin1String("</") + name + QLatin1Char('>');
}

void append_node(QString& out, const QDomNode& node) {
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        append_element(out, node.toElement());
        break;
    case QDomNode::CDATASectionNode: {
        const QString data = node.toCDATASection().data();
        check_characters(data);
        // "]]>" cannot stand inside one section: split it across two.
        QString safe = data;
        safe.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out += QLatin1String("<![CDATA[") + safe + QLatin1String("]]>");
        break;
    }
    case QDomNode::TextNode:
        append_escaped(out, node.toText().data());
        break;
    case QDomNode::CommentNode: {
        const QString data = node.toComment().data();
        check_characters(data);
        if (data.contains(QLatin1String("--")) || data.endsWith(QLatin1Char('-')))
            fail(QStringLiteral("a comment contains \"--\" and cannot be written"));
        out += QLatin1String("<!--") + data + QLatin1String("-->");
        break;
    }
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        if (pi.target().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            break; // the declaration is written anew
        check_characters(pi.data());
        out += QLatin1String("<?") + pi.target();
        if (!pi.data().isEmpty())
            out += QLatin1Char(' ') + pi.data();
        out += QLatin1String("?>");
        break;
    }
    case QDomNode::EntityReferenceNode:
        out += QLatin1Char('&') + node.nodeName() + QLatin1Char(';');
        break;
    case QDomNode::DocumentTypeNode:
        // The tree always holds a document type node; only a declared one counts.
        if (!node.toDocumentType().name().isEmpty())
            fail(QStringLiteral("documents with a document type declaration are not written"));
        break;
    default:
        break;
    }
}

} // namespace

QByteArray serialize_document(const QDomDocument& document) {
    if (document.documentElement().isNull())
        fail(QStringLiteral("the document has no root element"));
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // White space outside the root is not part of the stored layout.
        if (node.isText() && !node.isCDATASection())
            continue;
        // The reader lets an entity reference in the declaration through as a
        // node beside the root; written there, it would make the file unreadable.
        if (node.isEntityReference() || node.isCDATASection())
            fail(QStringLiteral("the document holds \"%1\" outside its root element, which "
                                "cannot be written")
                     .arg(node.isEntityReference()
                              ? QLatin1Char('&') + node.nodeName() + QLatin1Char(';')
                              : node.toCDATASection().data().left(40)));
        append_node(out, node);
    }
    if (!document.doctype().name().isEmpty())
        fail(QStringLiteral("documents with a document type declaration are not written"));
    return out.toUtf8();
}

QDomDocument parse_document(const QByteArray& bytes) {
    // Only the deprecated reader interface lets QDomDocument keep white-space-only text.
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QBuffer buffer;
    buffer.setData(bytes);
    QXmlInputSource source(&buffer);
    QXmlSimpleReader reader;
    reader.setFeature(
        QStringLiteral("http://trolltech.com/xml/features/report-whitespace-only-CharData"), true);
    QDomDocument document;
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(&source, &reader, &error, &line, &column)) {
        fail(QStringLiteral("not well-formed XML (line %1, column %2): %3")
                 .arg(line)
                 .arg(column)
                 .arg(error));
    }
    QT_WARNING_POP
    return document;
}
