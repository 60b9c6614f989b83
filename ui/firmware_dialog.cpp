#include "ui/firmware_dialog.h"

#include "base/operator_messages.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace firmware {

namespace {
constexpr int completion = 1000;

QFont font_of(int points) {
    QFont font;
    font.setPointSize(points);
    return font;
}
} // namespace

download::download(std::shared_ptr<SerialPort> port, const UpdateOrder& order,
                   const WorkerSetup& setup, QWidget* parent)
    : QDialog(parent) {
    thread = new downloadThread(std::move(port), order, setup, this);
    initUI();
    connect(thread, &downloadThread::download_proess_signal, this,
            &download::change_progressbar_value, Qt::QueuedConnection);
    connect(thread, &downloadThread::download_fliename_signal, this, &download::change_filename,
            Qt::QueuedConnection);
    connect(thread, &downloadThread::update_failed_signal, this, &download::show_failure,
            Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, &download::on_worker_ended, Qt::QueuedConnection);
    connect(thread, &downloadThread::transfer_started_signal, cancelButton, &QWidget::hide,
            Qt::QueuedConnection);
    connect(pushButton, &QPushButton::clicked, this, &download::done_over);
    connect(cancelButton, &QPushButton::clicked, this, &download::cancel_download);
    thread->start();
    down_flag = false;
}

download::~download() {
    thread->request_stop();
    thread->wait();
}

void download::initUI() {
    setObjectName(QStringLiteral("Dialog"));
    resize(449, 306);
    setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    setFont(font_of(12));

    label = new QLabel(QStringLiteral("固件下载更新中..."), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(150, 60, 150, 20);
    label->setFont(font_of(12));

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(20, 120, 411, 21);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);

    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setGeometry(20, 160, 351, 20);
    label_2->setFont(font_of(10));

    pushButton = new QPushButton(QStringLiteral("更新完成"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(160, 230, 81, 31);
    pushButton->setFont(font_of(10));
    pushButton->hide();

    cancelButton = new QPushButton(QStringLiteral("取消"), this);
    cancelButton->setObjectName(QStringLiteral("cancelButton"));
    cancelButton->setGeometry(160, 230, 81, 31);
    cancelButton->setFont(font_of(10));
}

void download::change_progressbar_value(int value) {
    if (value < completion) {
        progressBar->setValue(value);
        return;
    }
    down_flag = true;
    label->setText(QStringLiteral("更新完成重启控制器"));
    pushButton->show();
}

void download::change_filename(const QString& name) {
    label_2->setText(name);
}

void download::show_failure(const QString& reason) {
    failed = true;
    label->setText(QStringLiteral("固件更新失败"));
    label_2->setText(reason);
}

void download::cancel_download() {
    // The transfer may have begun before its signal arrived here.
    if (!thread->cancel_download()) {
        show_hint(QStringLiteral("正在更新进行中无法关闭"));
        return;
    }
    cancelButton->hide();
}

void download::on_worker_ended() {
    worker_ended = true;
    cancelButton->hide();
    if (down_flag)
        return;
    // A worker that ended without completing has failed, reported or not.
    if (!failed)
        show_failure(QStringLiteral("固件更新出错，详见日志"));
    pushButton->setText(QStringLiteral("关闭"));
    pushButton->show();
}

void download::done_over() {
    if (down_flag)
        done(1);
    else if (worker_ended)
        done(0);
}

bool download::refuse_while_running() {
    if (down_flag || worker_ended)
        return false;
    show_hint(QStringLiteral("正在更新进行中无法关闭"));
    return true;
}

void download::reject() {
    if (!refuse_while_running())
        QDialog::reject();
}

void download::closeEvent(QCloseEvent* event) {
    if (refuse_while_running()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

} // namespace firmware
