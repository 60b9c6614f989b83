#pragma once

#include <QString>
#include <QStringList>

// Which platform's file-name rules apply.
enum class NameRules { posix, windows, native };

// Where an archive entry goes, below the directory it is unpacked into.
struct EntryPath {
    QStringList components; // empty: the entry names no path of its own
    bool is_directory = false;

    // The components joined by "/".
    QString relative() const { return components.join(QLatin1Char('/')); }
};

// Maps an entry name to a path that stays inside the target directory: "/"
// and "\" both separate; a drive prefix ("C:") is dropped, and so are empty,
// "." and ".." components; characters the platform forbids become "_"
// (Windows also: trailing dots and blanks, and device names such as CON get
// a leading "_"). A name ending in a separator is a directory. Pure.
EntryPath entry_path(const QString& entry_name, NameRules rules = NameRules::native);

// Whether a package file name is a plain name: not empty, not "." or "..",
// no separator, no drive prefix, no control character, and, on every
// platform, nothing the Windows rules above would change (no <>:"|?*, no
// trailing dot or blank, no device name such as COM1 or NUL.zip).
bool is_plain_file_name(const QString& name);
