#pragma once

#include <QString>

// "Rozovoreziz X.Y.Z" from the version name of a software version file name
// such as update_X.Y.Z.zip; just "Rozovoreziz" when the name does not match.
QString title_for_version_name(const QString& version_name);

// The window title from ./version_info/current_version.xml.
QString version_title();
