#pragma once

#include "updates/version_record.h"

#include <QDomDocument>
#include <QString>

// The software version file, relative to the working directory.
QString software_version_path();
// The firmware version file, relative to the working directory.
QString firmware_version_path();

// Which of the two files: each keeps its code in its own element (`version`
// or `arm_version`) and names the date and the size differently.
enum class VersionFileKind { software, firmware };

// One loaded version file. Elements are found by tag name among the root's
// descendants in document order (the root itself never matches); the first
// match counts. Every failure throws Failure with a text for the log.
class VersionFile {
public:
    // Parses the whole file, honouring the encoding its declaration names.
    static VersionFile load(const QString& path, VersionFileKind kind);

    // The path the file was loaded from and is saved to.
    const QString& path() const { return path_; }
    // The kind the file was loaded as.
    VersionFileKind kind() const { return kind_; }
    // The loaded tree (shared, not copied).
    const QDomDocument& document() const { return document_; }

    // The character data of the first child of the first `tag` element; fails
    // when the element is missing or its first child is not text.
    QString text(const QString& tag) const;
    // The attribute version_code of this kind's code element as an integer;
    // the other kind's element never counts.
    qint64 version_code() const;
    // Sets that attribute to the text, exactly as given.
    void set_version_code(const QString& text);
    // Replaces the character data of the first `tag` element's first child,
    // which must be text; an element with no child gets one, so an empty value
    // written once can be written again.
    void set_text(const QString& tag, const QString& value);
    // Writes the whole tree back to the path; the old file is replaced only
    // once the new content has been written completely.
    void save() const;

private:
    friend void store_record(VersionFile& file, const VersionRecord& record);

    VersionFile(QString path, VersionFileKind kind, QDomDocument document);
    QDomElement element(const QString& tag) const;
    QDomElement code_element() const;
    QDomElement settable_element(const QString& tag) const;

    QString path_;
    VersionFileKind kind_;
    QDomDocument document_;
};

// Stores a whole record by the file's kind: the software file takes field 0
// exactly as received (0105 stays 0105), the firmware file the code as an
// integer (105); fields 1 to 6 go to the six texts. Fails, changing nothing,
// on fewer than seven fields, a missing element or one whose first child is
// not text.
void store_record(VersionFile& file, const VersionRecord& record);

// Loads the file, stores the record and saves: the rewrite after an update.
void rewrite_version_file(const QString& path, VersionFileKind kind, const VersionRecord& record);

// The installed package's name: the text of `version_name` in the software file.
QString current_version_name();
