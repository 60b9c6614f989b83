#include "updates/xml_serializer.h"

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

// Refuses characters that no XML parser accepts, including lone surrogates.
Checked check_characters(const QString& text) {
    for (int i = 0; i < text.size(); ++i) {
        uint c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = 0xFFFF;
        }
        if (!is_xml_char(c)) {
            return Checked::refused(
                QStringLiteral("the text contains the character U+%1, which XML cannot carry")
                    .arg(c, 4, 16, QLatin1Char('0')));
        }
    }
    return check_holds();
}

Checked append_escaped(QString& out, const QString& text) {
    const Checked carried = check_characters(text);
    if (!carried)
        return carried;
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
    return check_holds();
}

Checked append_node(QString& out, const QDomNode& node);

Checked append_element(QString& out, const QDomElement& element) {
    const QString name = element.tagName();
    out += QLatin1Char('<') + name;
    const QDomNamedNodeMap attributes = element.attributes();
    QStringList names;
    for (int i = 0; i < attributes.length(); ++i)
        names << attributes.item(i).nodeName();
    std::sort(names.begin(), names.end());
    for (const QString& attribute : names) {
        out += QLatin1Char(' ') + attribute + QLatin1String("=\"");
        const Checked escaped = append_escaped(out, element.attribute(attribute));
        if (!escaped)
            return escaped;
        out += QLatin1Char('"');
    }
    if (!element.hasChildNodes()) {
        out += QLatin1String("/>");
        return check_holds();
    }
    out += QLatin1Char('>');
    for (QDomNode child = element.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const Checked appended = append_node(out, child);
        if (!appended)
            return appended;
    }
    out += QLatin1String("</") + name + QLatin1Char('>');
    return check_holds();
}

Checked append_node(QString& out, const QDomNode& node) {
    switch (node.nodeType()) {
    case QDomNode::ElementNode:
        return append_element(out, node.toElement());
    case QDomNode::CDATASectionNode: {
        const QString data = node.toCDATASection().data();
        const Checked carried = check_characters(data);
        if (!carried)
            return carried;
        // "]]>" cannot stand inside one section: split it across two.
        QString safe = data;
        safe.replace(QLatin1String("]]>"), QLatin1String("]]]]><![CDATA[>"));
        out += QLatin1String("<![CDATA[") + safe + QLatin1String("]]>");
        break;
    }
    case QDomNode::TextNode:
        return append_escaped(out, node.toText().data());
    case QDomNode::CommentNode: {
        const QString data = node.toComment().data();
        const Checked carried = check_characters(data);
        if (!carried)
            return carried;
        if (data.contains(QLatin1String("--")) || data.endsWith(QLatin1Char('-')))
            return Checked::refused(
                QStringLiteral("a comment contains \"--\" and cannot be written"));
        out += QLatin1String("<!--") + data + QLatin1String("-->");
        break;
    }
    case QDomNode::ProcessingInstructionNode: {
        const QDomProcessingInstruction pi = node.toProcessingInstruction();
        if (pi.target().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
            break; // the declaration is written anew
        const Checked carried = check_characters(pi.data());
        if (!carried)
            return carried;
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
            return Checked::refused(
                QStringLiteral("documents with a document type declaration are not written"));
        break;
    default:
        break;
    }
    return check_holds();
}

} // namespace

Parsed<QByteArray> serialize_document(const QDomDocument& document) {
    if (document.documentElement().isNull())
        return Parsed<QByteArray>::refused(QStringLiteral("the document has no root element"));
    QString out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    for (QDomNode node = document.firstChild(); !node.isNull(); node = node.nextSibling()) {
        // White space outside the root is not part of the stored layout.
        if (node.isText() && !node.isCDATASection())
            continue;
        // The reader lets an entity reference in the declaration through as a
        // node beside the root; written there, it would make the file unreadable.
        if (node.isEntityReference() || node.isCDATASection())
            return Parsed<QByteArray>::refused(
                QStringLiteral("the document holds \"%1\" outside its root element, which "
                               "cannot be written")
                    .arg(node.isEntityReference()
                             ? QLatin1Char('&') + node.nodeName() + QLatin1Char(';')
                             : node.toCDATASection().data().left(40)));
        const Checked appended = append_node(out, node);
        if (!appended)
            return Parsed<QByteArray>::refused(appended.error());
    }
    if (!document.doctype().name().isEmpty())
        return Parsed<QByteArray>::refused(
            QStringLiteral("documents with a document type declaration are not written"));
    return out.toUtf8();
}

Parsed<QDomDocument> parse_document(const QByteArray& bytes) {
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
    const bool parsed = document.setContent(&source, &reader, &error, &line, &column);
    QT_WARNING_POP
    if (!parsed) {
        return Parsed<QDomDocument>::refused(
            QStringLiteral("not well-formed XML (line %1, column %2): %3")
                .arg(line)
                .arg(column)
                .arg(error));
    }
    return document;
}
