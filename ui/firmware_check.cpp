#include "ui/firmware_check.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "link/arm_state.h"
#include "updates/version_file.h"

namespace firmware {

std::optional<ArmInfo> get_arm_info(const QString& host, quint16 port) {
    std::optional<ArmInfo> info;
    run_guarded([&] {
        LoadedVersionFile loaded =
            VersionFile::load(firmware_version_path(), VersionFileKind::firmware);
        if (!loaded.result.ok())
            fail(loaded.result.message);
        VersionFile& file = loaded.file;
        const int reported = arm_state().vcode;
        const qint64 current = reported > 0 ? reported : value_or_fail(file.version_code());
        const QString release_status = value_or_fail(file.text(QStringLiteral("release_status")));
        const VersionReply reply = query_version(host, firmware_keyword(release_status), port);
        if (!reply.result.ok())
            fail(QStringLiteral("firmware version query failed: %1").arg(reply.result.message));
        const qint64 newest = value_or_fail(reply.record.version_code());
        ArmInfo answer;
        if (current >= newest) {
            show_hint(QStringLiteral("已经是最新版本"));
        } else {
            answer.result = ArmInfo::update;
            // Fails here, naming the field, when the record lacks the package.
            value_or_fail(reply.record.package_file_name());
            value_or_fail(reply.record.package_directory());
            answer.order.record = reply.record;
            answer.order.current_code = current;
        }
        value_or_fail(file.set_version_code(QString::number(current)));
        const StepResult saved = file.save();
        if (!saved.ok())
            fail(saved.message);
        info = answer;
    });
    return info;
}

} // namespace firmware
