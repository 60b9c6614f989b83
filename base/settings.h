#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class QSettings;

// A setting whose value was not taken: a stored value that cannot be read,
// or a whole number that is none or lies outside its range.
struct RefusedSetting {
    QString key;          // as in the file: "writing/maxCharacters"
    QString value;        // as written; empty when it cannot be read
    bool readable = true; // false: reading the value failed (a malformed stored value)
    bool ranged = true;   // a whole number from low to high; false: a text, not used
    qint64 low = 0, high = 0;
    qint64 used = 0; // the value used instead, when ranged
};

// A text setting as written (a list joined again at its commas), or empty
// when the key is missing. A stored value that cannot be read (a list that
// claims billions of entries) is refused: it is logged, added to `refused`,
// and gives empty, so the other sections stay usable (QSettings then refuses
// every key of that value's section).
QString text_setting(const QSettings& ini, const QString& key,
                     std::vector<RefusedSetting>& refused);

// A whole-number setting from `low` to `high`: the value written, or
// `fallback` when the key is missing or empty. A value that is no whole number
// or lies outside the range is refused: it is logged, added to `refused`, and
// `fallback` is used.
qint64 ranged_integer(const QSettings& ini, const QString& key, qint64 low, qint64 high,
                      qint64 fallback, std::vector<RefusedSetting>& refused);

// The most characters a line may be set to hold ([writing] maxCharacters).
constexpr int max_line_characters = 99;
// The largest depth margin ([brush] depthMargin): beyond it the depth bound
// would hold back no mistyped depth.
constexpr int max_depth_margin = 10;

// The installation's settings, read from settings.ini in the working directory.
struct Settings {
    QString host_ip;
    int host_port = 21;
    QString ftp_user_name;
    QString ftp_password;         // empty when missing or not trusted
    QString password_issue;       // why the password was not taken, if it was not
    QString package_public_key;   // empty when missing or not trusted
    QString public_key_issue;     // why the key was not taken, if it was not
    qint64 max_package_mib = 512; // the largest package fetched, in MiB
    // The most a package's entries may hold once unpacked, in MiB.
    qint64 max_unpacked_mib = 4 * 512;
    QStringList extra_ports;
    QStringList brush_points; // [brush] points: "depth width" entries as written
    // [brush] depthMargin: how much deeper than the brush's flat depth a line may press
    int depth_margin = 2;
    // [brush] ink figures as written (inkCapacity, inkUse, inkDensity, inkDryBelow);
    // all empty: a dip before every character.
    QString ink_capacity, ink_use, ink_dry_below;
    QStringList ink_density;
    // [brush] lag as written: the travel over which the brush's width follows its depth;
    // empty: the default brush's.
    QString brush_lag;
    int max_characters = 9;              // [writing] maxCharacters: the longest typed couplet line
    std::vector<RefusedSetting> refused; // values out of range, replaced by their defaults
};

// Reads the settings file; a missing file or key gives no value. On POSIX
// systems the password is not taken from a file that group or others can read,
// and neither the password nor the package key from one they can write, from
// a symbolic link, from a file another user owns, or from a directory that
// group or others can write; password_issue and public_key_issue say which.
Settings load_settings(const QString& path = QStringLiteral("settings.ini"));
