// The window's software updates: the start-up check with the staged package,
// the menu's manual check and the hand-over to the updater.
#include "ui/update_part.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "base/program_start.h"
#include "base/settings.h"
#include "updates/staged_update.h"
#include "updates/version_file.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>

namespace {

// The installed and the newest software version codes.
struct VersionGap {
    qint64 installed = 0;
    qint64 newest = 0;
};

// Reads the software version file and asks the version service on a new
// connection; leaves the step that runs it (by fail()) on any failure of either.
VersionGap ask_newest_version(quint16 port) {
    VersionGap gap;
    const LoadedVersionFile loaded =
        VersionFile::load(software_version_path(), VersionFileKind::software);
    if (!loaded.result.ok())
        fail(loaded.result.message);
    gap.installed = value_or_fail(loaded.file.version_code());
    const QString version_bit = value_or_fail(loaded.file.text(QStringLiteral("version_bit")));
    const QString release_status =
        value_or_fail(loaded.file.text(QStringLiteral("release_status")));
    const std::optional<QString> keyword = software_keyword(version_bit, release_status);
    const VersionReply reply = query_version(load_settings().host_ip, keyword, port);
    if (!reply.result.ok())
        fail(QStringLiteral("software check: %1").arg(reply.result.message));
    gap.newest = value_or_fail(reply.record.version_code());
    return gap;
}

} // namespace

UpdatePart::UpdatePart(QAction* software_update_action, const SoftwareUpdateSetup& setup,
                       QObject* parent)
    : QObject(parent), setup(setup) {
    connect(software_update_action, &QAction::triggered, this, &UpdatePart::check_soft);
    connect(&timer, &QTimer::timeout, this, &UpdatePart::check_update);
    timer.start(1000);
}

void UpdatePart::check_update() {
    // First, so the check runs once even while its message stays open.
    timer.stop();
    run_guarded([&] {
        const VersionGap gap = ask_newest_version(setup.version_service_port);
        if (gap.newest > gap.installed)
            show_hint(QStringLiteral("软件有更新了...."));
    });
    // Independent of the query: a staged package is applied even when the
    // service cannot be reached. Only a signed one is unpacked; anything else
    // stays in place, logged, for the next start.
    run_guarded([] { apply_staged_update(); });
}

std::optional<int> UpdatePart::version_info() {
    // Asked for by hand, a check that cannot even start says why; a server
    // that is configured but unreachable stays a line in the log.
    if (load_settings().host_ip.isEmpty()) {
        qInfo().noquote() << "software check: no update server configured ([update] hostIp)";
        show_hint(QStringLiteral("未配置更新服务器，请在 settings.ini 的 [update] hostIp 中填写"));
        return 1;
    }
    std::optional<int> result;
    run_guarded([&] {
        const VersionGap gap = ask_newest_version(setup.version_service_port);
        const qint64 behind = gap.newest - gap.installed;
        if (behind == 0) {
            show_hint(QStringLiteral("已经是最新版本"));
            result = 1;
        } else if (behind > max_update_gap) {
            show_hint(QStringLiteral("版本过旧，请到官网下载最新版"));
            result = 1;
        } else if (behind > 0) {
            result = 2;
        }
    });
    return result;
}

void UpdatePart::check_soft() {
    if (version_info() != 2)
        return;
    run_guarded([&] {
        const QString directory = setup.program_directory.isEmpty()
                                      ? QCoreApplication::applicationDirPath()
                                      : setup.program_directory;
        start_program_beside(directory, QStringLiteral("update"));
        // Ends the event loop without closing the window, so no exit
        // confirmation and no link-down command: the updater is already
        // running, and the port is released as the program ends.
        QCoreApplication::quit();
    });
}
