#include "updates/version_file.h"

#include "base/guarded.h"
#include "updates/xml_serializer.h"

#include <QFile>
#include <QSaveFile>

#include <utility>

namespace {

struct TextTags {
    const char* code;
    const char* date;
    const char* size;
};

TextTags tags_of(VersionFileKind kind) {
    if (kind == VersionFileKind::software)
        return {"version", "version_date", "package_size"};
    return {"arm_version", "release_date", "file_size"};
}

} // namespace

QString software_version_path() {
    return QStringLiteral("./version_info/current_version.xml");
}

QString firmware_version_path() {
    return QStringLiteral("./version_info/arm_current_version.xml");
}

VersionFile::VersionFile(QString path, VersionFileKind kind, QDomDocument document)
    : path_(std::move(path)), kind_(kind), document_(std::move(document)) {}

VersionFile VersionFile::load(const QString& path, VersionFileKind kind) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot open the version file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(QStringLiteral("cannot read the version file %1: %2").arg(path, file.errorString()));
    const Parsed<QDomDocument> document = parse_document(bytes);
    if (!document)
        fail(QStringLiteral("the version file %1 is %2").arg(path, document.error()));
    if (document->documentElement().isNull())
        fail(QStringLiteral("the version file %1 has no root element").arg(path));
    return VersionFile(path, kind, *document);
}

QDomElement VersionFile::element(const QString& tag) const {
    // Descendants only: the root itself never matches.
    return document_.documentElement().elementsByTagName(tag).item(0).toElement();
}

QString VersionFile::text(const QString& tag) const {
    const QDomElement found = element(tag);
    if (found.isNull())
        fail(QStringLiteral("the version file %1 has no element %2").arg(path_, tag));
    const QDomNode first = found.firstChild();
    if (first.isNull() || !first.isText())
        fail(QStringLiteral("the element %1 in %2 holds no text").arg(tag, path_));
    return first.toText().data();
}

QDomElement VersionFile::code_element() const {
    // Only this kind's element: a firmware file never lends a software code, nor the reverse.
    const QString tag = QString::fromLatin1(tags_of(kind_).code);
    const QDomElement found = element(tag);
    if (found.isNull())
        fail(QStringLiteral("the version file %1 has no element %2").arg(path_, tag));
    return found;
}

QDomElement VersionFile::settable_element(const QString& tag) const {
    const QDomElement found = element(tag);
    if (found.isNull())
        fail(QStringLiteral("the version file %1 has no element %2").arg(path_, tag));
    const QDomNode first = found.firstChild();
    if (!first.isNull() && !first.isText())
        fail(QStringLiteral("the element %1 in %2 holds no text").arg(tag, path_));
    return found;
}

qint64 VersionFile::version_code() const {
    const QDomElement found = code_element();
    if (!found.hasAttribute(QStringLiteral("version_code"))) {
        fail(QStringLiteral("the element %1 in %2 has no version_code attribute")
                 .arg(found.tagName(), path_));
    }
    const QString text = found.attribute(QStringLiteral("version_code"));
    const std::optional<qint64> code = parse_decimal_code(text);
    if (!code)
        fail(QStringLiteral("the version_code \"%1\" in %2 is not an integer").arg(text, path_));
    return *code;
}

void VersionFile::set_version_code(const QString& text) {
    code_element().setAttribute(QStringLiteral("version_code"), text);
}

void VersionFile::set_text(const QString& tag, const QString& value) {
    QDomElement found = settable_element(tag);
    // An empty value is saved as <tag></tag>, which loads with no child: give it one again.
    if (found.firstChild().isNull())
        found.appendChild(document_.createTextNode(value));
    else
        found.firstChild().toText().setData(value);
}

void VersionFile::save() const {
    const Parsed<QByteArray> bytes = serialize_document(document_);
    if (!bytes)
        fail(bytes.error());
    QSaveFile file(path_);
    // Only a complete new file may take the old one's place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("cannot write the version file %1: %2").arg(path_, file.errorString()));
    // commit() misses a failure of the last buffered write (a full disk),
    // so the flush is checked on its own.
    if (file.write(*bytes) != bytes->size() || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        fail(QStringLiteral("cannot write the version file %1: %2").arg(path_, reason));
    }
}

void store_record(VersionFile& file, const VersionRecord& record) {
    if (record.field_count() < 7) {
        fail(QStringLiteral("a version record needs 7 fields to be stored; the reply has %1")
                 .arg(record.field_count()));
    }
    const VersionFileKind kind = file.kind();
    const TextTags tags = tags_of(kind);
    const QString text_tags[6] = {
        QStringLiteral("version_name"),   QString::fromLatin1(tags.date),
        QStringLiteral("update_info"),    QStringLiteral("update_package_address"),
        QStringLiteral("version_number"), QString::fromLatin1(tags.size)};
    // Check everything first, so that a failure leaves the loaded tree untouched.
    for (const QString& tag : text_tags)
        file.settable_element(tag);
    const Parsed<qint64> code = record.version_code();
    if (!code)
        fail(code.error());
    file.code_element();
    // The record has all seven fields, so each getter below has its value.
    file.set_version_code(kind == VersionFileKind::software ? *record.version_code_text()
                                                            : QString::number(*code));
    const QString texts[6] = {*record.package_file_name(),  *record.release_date(),
                              *record.update_information(), *record.package_directory(),
                              *record.version_number(),     *record.package_size()};
    for (int i = 0; i < 6; ++i)
        file.set_text(text_tags[i], texts[i]);
}

void rewrite_version_file(const QString& path, VersionFileKind kind, const VersionRecord& record) {
    VersionFile file = VersionFile::load(path, kind);
    store_record(file, record);
    file.save();
}

QString current_version_name() {
    return VersionFile::load(software_version_path(), VersionFileKind::software)
        .text(QStringLiteral("version_name"));
}
