// Maps arbitrary archive entry names (UTF-8 or UTF-16 by the first byte,
// which also picks POSIX or Windows rules) to paths. Any crash or sanitizer
// report is a fault, and so is a path that could leave the target directory:
// an empty, "." or ".." component, a separator or NUL inside one, a drive or
// stream colon under Windows rules, or a joined path that does not stay below
// the target once cleaned.
#include "updates/zip_names.h"

#include <QDir>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const NameRules rules = data[0] & 1 ? NameRules::windows : NameRules::posix;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const int length = static_cast<int>(size - 1);
    const QString name =
        data[0] & 2 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length / 2)
                    : QString::fromUtf8(text, length);
    const EntryPath path = entry_path(name, rules);
    for (const QString& component : path.components) {
        if (component.isEmpty() || component == QLatin1String(".") ||
            component == QLatin1String("..") || component.contains(QLatin1Char('/')) ||
            component.contains(QLatin1Char('\\')) || component.contains(QChar(0)))
            std::abort();
        if (rules == NameRules::windows && component.contains(QLatin1Char(':')))
            std::abort();
    }
    const QString target = QStringLiteral("/target");
    const QString joined = QDir::cleanPath(target + QLatin1Char('/') + path.relative());
    if (joined != target && !joined.startsWith(target + QLatin1Char('/')))
        std::abort();
    if (path.components.isEmpty() != (joined == target))
        std::abort();
    return 0;
}
