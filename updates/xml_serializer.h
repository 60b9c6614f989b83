#pragma once

#include "base/parsed.h"

#include <QByteArray>
#include <QDomDocument>

// Writes a whole document the way the version files are stored: the
// declaration <?xml version="1.0" encoding="utf-8"?> directly followed by the
// root element; every node in document order as parsed (text including the
// white space between elements, comments); attributes sorted by name; <a/>
// for an element with no child, <a></a> for one whose only child is an empty
// text; &, <, > and " as entity references; UTF-8 without a byte-order mark.
// White space outside the root is not written. Refused, saying why, for a
// document without a root element, with a document type declaration or with
// a character that XML 1.0 cannot carry, so that nothing unreadable is ever
// written. Pure.
Parsed<QByteArray> serialize_document(const QDomDocument& document);

// Parses a document into a tree, honouring the encoding its declaration
// names (UTF-8 without one) and keeping white-space-only text, which the
// plain QDomDocument::setContent drops. Refused with the line and column of
// the first error. Pure.
Parsed<QDomDocument> parse_document(const QByteArray& bytes);
