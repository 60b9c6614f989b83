#include "updates/zip_names.h"

namespace {

bool is_separator(QChar c) {
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
}

bool has_drive_prefix(const QString& name) {
    return name.size() >= 2 && name[1] == QLatin1Char(':') && name[0].unicode() < 128 &&
           name[0].isLetter();
}

bool forbidden_on_windows(QChar c) {
    return c.unicode() < 0x20 || QStringLiteral("<>:\"|?*").contains(c);
}

bool is_windows_device_name(const QString& component) {
    // CON, CON.txt and "CON " all name the device.
    const QString stem = component.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    static const QStringList fixed = {QStringLiteral("CON"), QStringLiteral("PRN"),
                                      QStringLiteral("AUX"), QStringLiteral("NUL")};
    if (fixed.contains(stem))
        return true;
    return stem.size() == 4 &&
           (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) &&
           stem[3] >= QLatin1Char('1') && stem[3] <= QLatin1Char('9');
}

QString clean_component(QString component, NameRules rules) {
    if (rules == NameRules::posix) {
        component.replace(QChar(0), QLatin1Char('_'));
        return component;
    }
    for (QChar& c : component) {
        if (forbidden_on_windows(c))
            c = QLatin1Char('_');
    }
    // Windows drops trailing dots and blanks, which would merge names.
    for (int i = int(component.size()) - 1;
         i >= 0 && (component[i] == QLatin1Char('.') || component[i] == QLatin1Char(' ')); --i)
        component[i] = QLatin1Char('_');
    if (is_windows_device_name(component))
        component.prepend(QLatin1Char('_'));
    return component;
}

NameRules resolved(NameRules rules) {
    if (rules != NameRules::native)
        return rules;
#ifdef Q_OS_WIN
    return NameRules::windows;
#else
    return NameRules::posix;
#endif
}

} // namespace

EntryPath entry_path(const QString& entry_name, NameRules rules) {
    rules = resolved(rules);
    EntryPath path;
    path.is_directory = !entry_name.isEmpty() && is_separator(entry_name.back());
    QString name = entry_name;
    if (has_drive_prefix(name))
        name.remove(0, 2);
    QString component;
    const auto finish_component = [&] {
        if (!component.isEmpty() && component != QLatin1String(".") &&
            component != QLatin1String(".."))
            path.components << clean_component(component, rules);
        component.clear();
    };
    for (const QChar c : name) {
        if (is_separator(c))
            finish_component();
        else
            component += c;
    }
    finish_component();
    return path;
}

bool is_plain_file_name(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        has_drive_prefix(name))
        return false;
    for (const QChar c : name) {
        if (is_separator(c) || c.unicode() < 0x20 || c.unicode() == 0x7F)
            return false;
    }
    // On every platform: a name Windows would alter or take for a device
    // (COM1, "a:b", "x.zip.") is no name the package can be kept under there.
    return clean_component(name, NameRules::windows) == name;
}
