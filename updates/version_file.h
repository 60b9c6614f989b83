#pragma once

#include "base/parsed.h"
#include "updates/step_result.h"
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

struct LoadedVersionFile;

// One loaded version file. Elements are found by tag name among the root's
// descendants in document order (the root itself never matches); the first
// match counts. Reading and setting change nothing on disk and are refused,
// saying why, when the element they need is not there; loading and saving
// are steps on disk.
class VersionFile {
public:
    // Reads and parses the whole file, honouring the encoding its declaration
    // names. On failure the file holds no tree: every read and set is refused.
    static LoadedVersionFile load(const QString& path, VersionFileKind kind);

    // The path the file was loaded from and is saved to.
    const QString& path() const { return path_; }
    // The kind the file was loaded as.
    VersionFileKind kind() const { return kind_; }
    // The loaded tree (shared, not copied).
    const QDomDocument& document() const { return document_; }

    // The character data of the first child of the first `tag` element;
    // refused when the element is missing or its first child is not text.
    Parsed<QString> text(const QString& tag) const;
    // The attribute version_code of this kind's code element as an integer;
    // the other kind's element never counts.
    Parsed<qint64> version_code() const;
    // Sets that attribute to the text, exactly as given; refused when the
    // element is missing.
    Checked set_version_code(const QString& text);
    // Replaces the character data of the first `tag` element's first child,
    // which must be text; an element with no child gets one, so an empty value
    // written once can be written again.
    Checked set_text(const QString& tag, const QString& value);
    // Writes the whole tree back to the path; the old file is replaced only
    // once the new content has been written completely. A tree the serializer
    // refuses, or a write that fails, is a local_error and leaves the old file.
    StepResult save() const;

private:
    friend Checked store_record(VersionFile& file, const VersionRecord& record);

    VersionFile(QString path, VersionFileKind kind, QDomDocument document);
    QDomElement element(const QString& tag) const;
    Parsed<QDomElement> code_element() const;
    Parsed<QDomElement> settable_element(const QString& tag) const;

    QString path_;
    VersionFileKind kind_;
    QDomDocument document_;
};

// A load's outcome: on success the loaded file.
struct LoadedVersionFile {
    StepResult result;
    VersionFile file;
};

// Stores a whole record in the loaded tree by the file's kind: the software
// file takes field 0 exactly as received (0105 stays 0105), the firmware file
// the code as an integer (105); fields 1 to 6 go to the six texts. Refused,
// changing nothing, on fewer than seven fields, a code that is not an
// integer, a missing element or one whose first child is not text.
Checked store_record(VersionFile& file, const VersionRecord& record);

// Loads the file, stores the record and saves: the rewrite after an update.
// Any failure is a local_error and leaves the file as it was.
StepResult rewrite_version_file(const QString& path, VersionFileKind kind,
                                const VersionRecord& record);

// The content the file at `path` would hold once the record is stored in it,
// for an install that writes it together with the package's files; the file
// itself is not changed. A failure is a local_error.
struct VersionFileContent {
    StepResult result;
    QByteArray bytes;
};
VersionFileContent rewritten_version_file(const QString& path, VersionFileKind kind,
                                          const VersionRecord& record);

// The installed package's name, or why it cannot be read.
struct CurrentVersionName {
    StepResult result;
    QString name;
};

// The text of `version_name` in the software version file.
CurrentVersionName current_version_name();
