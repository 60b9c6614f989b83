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
        qint64 current = reported;
        if (reported <= 0) {
            const Parsed<qint64> recorded = file.version_code();
            if (!recorded)
                fail(recorded.error());
            current = *recorded;
        }
        const Parsed<QString> release_status = file.text(QStringLiteral("release_status"));
        if (!release_status)
            fail(release_status.error());
        const VersionReply reply = query_version(host, firmware_keyword(*release_status), port);
        if (!reply.result.ok())
            fail(QStringLiteral("firmware version query failed: %1").arg(reply.result.message));
        const Parsed<qint64> newest = reply.record.version_code();
        if (!newest)
            fail(newest.error());
        ArmInfo answer;
        if (current >= *newest) {
            show_hint(QStringLiteral("已经是最新版本"));
        } else {
            answer.result = ArmInfo::update;
            // Fails here, naming the field, when the record lacks the package.
            for (const Parsed<QString>& field :
                 {reply.record.package_file_name(), reply.record.package_directory()}) {
                if (!field)
                    fail(field.error());
            }
            answer.order.record = reply.record;
            answer.order.current_code = current;
        }
        const Checked set = file.set_version_code(QString::number(current));
        if (!set)
            fail(set.error());
        const StepResult saved = file.save();
        if (!saved.ok())
            fail(saved.message);
        info = answer;
    });
    return info;
}

} // namespace firmware
