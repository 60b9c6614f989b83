#include "ui/firmware_worker.h"

#include "base/guarded.h"
#include "link/serial_port.h"
#include "updates/package_fetch.h"
#include "updates/version_file.h"

#include <QDir>

#include <algorithm>

namespace firmware {

QString image_folder() {
    return QStringLiteral("vantor_armfile");
}

namespace {

// The image is the first file in plain character order.
QString first_image_file() {
    QStringList names = QDir(image_folder()).entryList(QDir::Files | QDir::Hidden);
    std::sort(names.begin(), names.end());
    return names.isEmpty() ? QString() : names.front();
}

void remove_image_folder() {
    QDir folder(image_folder());
    if (folder.exists() && !folder.removeRecursively())
        log_info(QStringLiteral("cannot remove the folder %1 entirely").arg(image_folder()));
}

} // namespace

downloadThread::downloadThread(std::shared_ptr<SerialPort> port, UpdateOrder order,
                               WorkerSetup setup, QObject* parent)
    : QThread(parent), port(std::move(port)), order(std::move(order)),
      package_file_name(this->order.package_file_name()),
      version_code_text(this->order.version_code_text()), setup(setup) {}

downloadThread::~downloadThread() {
    request_stop();
    wait();
}

void downloadThread::report_failure(const QString& log_text, const QString& operator_text) {
    log_info(log_text);
    emit update_failed_signal(operator_text);
}

void downloadThread::run() {
    if (!run_guarded([&] { update(); }))
        emit update_failed_signal(QStringLiteral("固件更新出错，详见日志"));
}

bool downloadThread::cancel_download() {
    int expected = downloading;
    return phase.compare_exchange_strong(expected, cancelled) || expected == cancelled;
}

bool downloadThread::begin_transfer() {
    int expected = downloading;
    return phase.compare_exchange_strong(expected, transferring);
}

void downloadThread::update() {
    FetchOptions options;
    options.variant = FetchVariant::firmware;
    options.version_code = parse_decimal_code(version_code_text);
    options.installed_code = order.current_code;
    options.on_file_name = [&](const QString& name) { emit download_fliename_signal(name); };
    options.on_progress = [&](int value) { emit download_proess_signal(value); };
    options.stop_requested = [&] { return stop_flag.load() || phase.load() == cancelled; };
    // An image left behind by an earlier, broken update must not be taken for this one.
    remove_image_folder();
    const StepResult fetched = fetch_package(order.package_directory(), package_file_name, options);
    if (phase.load() == cancelled) {
        remove_image_folder();
        report_failure(QStringLiteral("firmware update cancelled during the download of %1")
                           .arg(package_file_name),
                       QStringLiteral("固件下载已取消"));
        return;
    }
    if (!fetched.ok()) {
        remove_image_folder();
        report_failure(QStringLiteral("firmware update ended: the package %1 was not fetched")
                           .arg(package_file_name),
                       QStringLiteral("固件包下载失败"));
        return;
    }
    const QString image = first_image_file();
    if (image.isEmpty()) {
        remove_image_folder();
        report_failure(QStringLiteral("firmware update ended: the package %1 holds no image in %2")
                           .arg(package_file_name, image_folder()),
                       QStringLiteral("固件包中没有固件文件"));
        return;
    }
    if (!port || !port->is_open()) {
        remove_image_folder();
        report_failure(QStringLiteral("firmware update ended: the port closed during the download"),
                       QStringLiteral("与机械臂连接中断，固件未发送"));
        return;
    }
    if (!begin_transfer()) {
        remove_image_folder();
        report_failure(QStringLiteral("firmware update cancelled after the download of %1")
                           .arg(package_file_name),
                       QStringLiteral("固件下载已取消"));
        return;
    }
    emit transfer_started_signal();
    emit download_proess_signal(0);
    const bool sent = run_armfile(image);
    remove_image_folder();
    if (!sent)
        return;
    xmlfile_info();
    emit download_proess_signal(1000);
}

bool downloadThread::run_armfile(const QString& image_file_name) {
    FirmwareTransferOptions options;
    options.ack_bound = setup.ack_bound;
    options.link_lost = setup.link_lost;
    options.cancelled = &stop_flag;
    options.on_progress = [&](int value) { emit download_proess_signal(value); };
    const FirmwareTransferResult result =
        send_firmware_image(QDir(image_folder()).filePath(image_file_name), version_code_text,
                            package_file_name, options);
    if (!result.ok)
        report_failure(result.failure.log_text, result.failure.operator_text);
    return result.ok;
}

void downloadThread::xmlfile_info() {
    // The record of the image that went out, not a second answer of the
    // service, which could name another version than the one the arm got.
    const StepResult rewritten =
        rewrite_version_file(firmware_version_path(), VersionFileKind::firmware, order.record);
    if (!rewritten.ok())
        log_info(rewritten.message);
}

} // namespace firmware
