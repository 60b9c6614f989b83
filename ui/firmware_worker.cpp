#include "ui/firmware_worker.h"

#include "base/guarded.h"
#include "base/settings.h"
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

downloadThread::downloadThread(std::shared_ptr<SerialPort> port, QString package_file_name,
                               QString package_directory, QString version_code_text,
                               WorkerSetup setup, QObject* parent)
    : QThread(parent), port(std::move(port)), package_file_name(std::move(package_file_name)),
      package_directory(std::move(package_directory)),
      version_code_text(std::move(version_code_text)), setup(setup) {}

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

void downloadThread::update() {
    FetchOptions options;
    options.variant = FetchVariant::firmware;
    options.on_file_name = [&](const QString& name) { emit download_fliename_signal(name); };
    options.on_progress = [&](int value) { emit download_proess_signal(value); };
    options.stop_requested = [&] { return stop_flag.load(); };
    // An image left behind by an earlier, broken update must not be taken for this one.
    remove_image_folder();
    const FetchResult fetched = fetch_package(package_directory, package_file_name, options);
    if (!fetched.ok) {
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
    run_guarded([&] {
        const QString path = firmware_version_path();
        const VersionFile file = VersionFile::load(path, VersionFileKind::firmware);
        const VersionReply reply = query_version(
            load_settings().host_ip, firmware_keyword(file.text(QStringLiteral("release_status"))),
            setup.version_port);
        if (!reply.result.ok())
            fail(QStringLiteral("the firmware version file is not refreshed: %1")
                     .arg(reply.result.message));
        rewrite_version_file(path, VersionFileKind::firmware, reply.record);
    });
}

} // namespace firmware
