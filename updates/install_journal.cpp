#include "updates/install_journal.h"

#include <QList>
#include <QUrl>

namespace {

const QByteArray header = "rozo-install-journal 1";

QByteArray encoded(const QString& path) {
    return QUrl::toPercentEncoding(path, "/");
}

// A path below the installation: relative, no empty, "." or ".." component.
bool is_inside(const QString& path) {
    if (path.isEmpty() || path.contains(QLatin1Char('\\')) || path.contains(QLatin1Char(':')))
        return false;
    for (const QString& component : path.split(QLatin1Char('/'))) {
        if (component.isEmpty() || component == QLatin1String(".") ||
            component == QLatin1String(".."))
            return false;
    }
    for (const QChar c : path) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

Parsed<QString> path_field(const QByteArray& field) {
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(field));
    if (!is_inside(path))
        return Parsed<QString>::refused(
            QStringLiteral("the install journal names the path \"%1\", which is not below the "
                           "installation")
                .arg(QString::fromLatin1(field.left(200))));
    return path;
}

} // namespace

QByteArray encode_journal(const InstallJournal& journal) {
    QByteArray bytes = header + '\n';
    for (const QString& directory : journal.directories)
        bytes += "dir " + encoded(directory) + '\n';
    for (const JournalMove& move : journal.moves) {
        bytes += "move " + encoded(move.staged) + ' ' + encoded(move.target) + '\n';
    }
    bytes += "end\n";
    return bytes;
}

Parsed<InstallJournal> parse_journal(const QByteArray& bytes, const QString& work_folder) {
    const auto refused = [](const QString& why) { return Parsed<InstallJournal>::refused(why); };
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != header)
        return refused(QStringLiteral("the install journal does not begin with its header"));
    // The last split piece follows the closing line's line end.
    if (lines.size() < 3 || lines.last() != "" || lines.at(lines.size() - 2) != "end")
        return refused(QStringLiteral("the install journal is not complete"));
    InstallJournal journal;
    for (int i = 1; i < lines.size() - 2; ++i) {
        const QList<QByteArray> fields = lines.at(i).split(' ');
        if (fields.size() == 2 && fields[0] == "dir" && journal.moves.isEmpty()) {
            const Parsed<QString> directory = path_field(fields[1]);
            if (!directory)
                return refused(directory.error());
            journal.directories << *directory;
            continue;
        }
        if (fields.size() != 3 || fields[0] != "move")
            return refused(
                QStringLiteral("line %1 of the install journal is malformed").arg(i + 1));
        const Parsed<QString> staged = path_field(fields[1]);
        const Parsed<QString> target = path_field(fields[2]);
        if (!staged)
            return refused(staged.error());
        if (!target)
            return refused(target.error());
        if (!staged->startsWith(work_folder + QLatin1Char('/')))
            return refused(QStringLiteral("the install journal moves \"%1\", which is not an "
                                          "unpacked file")
                               .arg(*staged));
        if (target->startsWith(work_folder + QLatin1Char('/')))
            return refused(QStringLiteral("the install journal moves a file into its own "
                                          "folder, \"%1\"")
                               .arg(*target));
        journal.moves.append({*staged, *target});
    }
    return journal;
}
