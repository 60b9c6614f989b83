#include "updates/version_file.h"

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

LoadedVersionFile VersionFile::load(const QString& path, VersionFileKind kind) {
    LoadedVersionFile loaded{StepResult::success(), VersionFile(path, kind, QDomDocument())};
    const auto refuse = [&](const QString& why) {
        loaded.result = StepResult::failure(StepStatus::local_error, why);
        return loaded;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return refuse(
            QStringLiteral("cannot open the version file %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse(
            QStringLiteral("cannot read the version file %1: %2").arg(path, file.errorString()));
    const Parsed<QDomDocument> document = parse_document(bytes);
    if (!document)
        return refuse(QStringLiteral("the version file %1 is %2").arg(path, document.error()));
    if (document->documentElement().isNull())
        return refuse(QStringLiteral("the version file %1 has no root element").arg(path));
    loaded.file.document_ = *document;
    return loaded;
}

QDomElement VersionFile::element(const QString& tag) const {
    // Descendants only: the root itself never matches.
    return document_.documentElement().elementsByTagName(tag).item(0).toElement();
}

Parsed<QString> VersionFile::text(const QString& tag) const {
    const QDomElement found = element(tag);
    if (found.isNull())
        return Parsed<QString>::refused(
            QStringLiteral("the version file %1 has no element %2").arg(path_, tag));
    const QDomNode first = found.firstChild();
    if (first.isNull() || !first.isText())
        return Parsed<QString>::refused(
            QStringLiteral("the element %1 in %2 holds no text").arg(tag, path_));
    return first.toText().data();
}

Parsed<QDomElement> VersionFile::code_element() const {
    // Only this kind's element: a firmware file never lends a software code, nor the reverse.
    const QString tag = QString::fromLatin1(tags_of(kind_).code);
    const QDomElement found = element(tag);
    if (found.isNull())
        return Parsed<QDomElement>::refused(
            QStringLiteral("the version file %1 has no element %2").arg(path_, tag));
    return found;
}

Parsed<QDomElement> VersionFile::settable_element(const QString& tag) const {
    const QDomElement found = element(tag);
    if (found.isNull())
        return Parsed<QDomElement>::refused(
            QStringLiteral("the version file %1 has no element %2").arg(path_, tag));
    const QDomNode first = found.firstChild();
    if (!first.isNull() && !first.isText())
        return Parsed<QDomElement>::refused(
            QStringLiteral("the element %1 in %2 holds no text").arg(tag, path_));
    return found;
}

Parsed<qint64> VersionFile::version_code() const {
    const Parsed<QDomElement> found = code_element();
    if (!found)
        return Parsed<qint64>::refused(found.error());
    if (!found->hasAttribute(QStringLiteral("version_code"))) {
        return Parsed<qint64>::refused(
            QStringLiteral("the element %1 in %2 has no version_code attribute")
                .arg(found->tagName(), path_));
    }
    const QString text = found->attribute(QStringLiteral("version_code"));
    const std::optional<qint64> code = parse_decimal_code(text);
    if (!code)
        return Parsed<qint64>::refused(
            QStringLiteral("the version_code \"%1\" in %2 is not an integer").arg(text, path_));
    return *code;
}

Checked VersionFile::set_version_code(const QString& text) {
    const Parsed<QDomElement> found = code_element();
    if (!found)
        return Checked::refused(found.error());
    // A copy of the handle still names the element in the tree.
    QDomElement code = *found;
    code.setAttribute(QStringLiteral("version_code"), text);
    return check_holds();
}

Checked VersionFile::set_text(const QString& tag, const QString& value) {
    const Parsed<QDomElement> settable = settable_element(tag);
    if (!settable)
        return Checked::refused(settable.error());
    QDomElement found = *settable;
    // An empty value is saved as <tag></tag>, which loads with no child: give it one again.
    if (found.firstChild().isNull())
        found.appendChild(document_.createTextNode(value));
    else
        found.firstChild().toText().setData(value);
    return check_holds();
}

StepResult VersionFile::save() const {
    const Parsed<QByteArray> bytes = serialize_document(document_);
    if (!bytes)
        return StepResult::failure(StepStatus::local_error, bytes.error());
    QSaveFile file(path_);
    // Only a complete new file may take the old one's place.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot write the version file %1: %2").arg(path_, file.errorString()));
    // commit() misses a failure of the last buffered write (a full disk),
    // so the flush is checked on its own.
    if (file.write(*bytes) != bytes->size() || !file.flush() || !file.commit()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return StepResult::failure(
            StepStatus::local_error,
            QStringLiteral("cannot write the version file %1: %2").arg(path_, reason));
    }
    return StepResult::success();
}

Checked store_record(VersionFile& file, const VersionRecord& record) {
    if (record.field_count() < 7) {
        return Checked::refused(
            QStringLiteral("a version record needs 7 fields to be stored; the reply has %1")
                .arg(record.field_count()));
    }
    const VersionFileKind kind = file.kind();
    const TextTags tags = tags_of(kind);
    const QString text_tags[6] = {
        QStringLiteral("version_name"),   QString::fromLatin1(tags.date),
        QStringLiteral("update_info"),    QStringLiteral("update_package_address"),
        QStringLiteral("version_number"), QString::fromLatin1(tags.size)};
    // Check everything first, so that a refusal leaves the loaded tree untouched.
    for (const QString& tag : text_tags) {
        const Parsed<QDomElement> settable = file.settable_element(tag);
        if (!settable)
            return Checked::refused(settable.error());
    }
    const Parsed<qint64> code = record.version_code();
    if (!code)
        return Checked::refused(code.error());
    const Parsed<QDomElement> code_element = file.code_element();
    if (!code_element)
        return Checked::refused(code_element.error());
    // The record has all seven fields and the file every element, so nothing below is refused.
    file.set_version_code(kind == VersionFileKind::software ? *record.version_code_text()
                                                            : QString::number(*code));
    const QString texts[6] = {*record.package_file_name(),  *record.release_date(),
                              *record.update_information(), *record.package_directory(),
                              *record.version_number(),     *record.package_size()};
    for (int i = 0; i < 6; ++i)
        file.set_text(text_tags[i], texts[i]);
    return check_holds();
}

StepResult rewrite_version_file(const QString& path, VersionFileKind kind,
                                const VersionRecord& record) {
    LoadedVersionFile loaded = VersionFile::load(path, kind);
    if (!loaded.result.ok())
        return loaded.result;
    const Checked stored = store_record(loaded.file, record);
    if (!stored)
        return StepResult::failure(StepStatus::local_error, stored.error());
    return loaded.file.save();
}

VersionFileContent rewritten_version_file(const QString& path, VersionFileKind kind,
                                          const VersionRecord& record) {
    VersionFileContent content;
    LoadedVersionFile loaded = VersionFile::load(path, kind);
    if (!loaded.result.ok()) {
        content.result = loaded.result;
        return content;
    }
    const Checked stored = store_record(loaded.file, record);
    if (!stored) {
        content.result = StepResult::failure(StepStatus::local_error, stored.error());
        return content;
    }
    const Parsed<QByteArray> bytes = serialize_document(loaded.file.document());
    if (!bytes) {
        content.result = StepResult::failure(StepStatus::local_error, bytes.error());
        return content;
    }
    content.bytes = *bytes;
    return content;
}

CurrentVersionName current_version_name() {
    CurrentVersionName current;
    const LoadedVersionFile loaded =
        VersionFile::load(software_version_path(), VersionFileKind::software);
    if (!loaded.result.ok()) {
        current.result = loaded.result;
        return current;
    }
    const Parsed<QString> name = loaded.file.text(QStringLiteral("version_name"));
    if (!name) {
        current.result = StepResult::failure(StepStatus::local_error, name.error());
        return current;
    }
    current.name = *name;
    return current;
}
