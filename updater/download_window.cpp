#include "updater/download_window.h"

#include "base/guarded.h"
#include "base/program_start.h"
#include "updater/download_thread.h"
#include "updates/version_file.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

namespace {

QFont sized_font(const QFont& base, int points) {
    QFont font = base;
    font.setPointSize(points);
    return font;
}

} // namespace

download::download(const UpdaterSetup& setup, QWidget* parent) : QDialog(parent), setup(setup) {
    thread = new downloadThread(setup, this);
    initUI();
    // Without a readable version file nothing is installed: the window stays
    // as built until the operator closes it.
    const CurrentVersionName current = current_version_name();
    if (!current.result.ok()) {
        log_info(current.result.message);
        return;
    }
    connect(thread, &downloadThread::download_proess_signal, this,
            &download::change_progressbar_value, Qt::QueuedConnection);
    connect(thread, &downloadThread::download_fliename_signal, this, &download::change_filename,
            Qt::QueuedConnection);
    connect(thread, &downloadThread::error_code, this, &download::change_button,
            Qt::QueuedConnection);
    thread->start();
}

download::~download() {
    // The worker must have ended before its window goes away.
    thread->stop_and_wait();
}

void download::initUI() {
    setObjectName(QStringLiteral("Dialog"));
    setFixedSize(449, 306);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Rozovoreziz Update Client V1.0.0"));
    setWindowIcon(QIcon(QStringLiteral("image/logo.png")));
    setStyleSheet(QStringLiteral(
        "background-color: rgb(255, 255, 255);background-image: url(image/download.png)"));
    setFont(sized_font(font(), 12));

    label = new QLabel(QStringLiteral("软件下载更新中..."), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(150, 60, 141, 20);
    label->setFont(sized_font(font(), 12));
    label->setStyleSheet(QStringLiteral("background: transparent"));

    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(20, 120, 411, 21);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setStyleSheet(QStringLiteral(
        "QProgressBar{text-align:center;color:rgb(255, 18, 1)}"
        "QProgressBar::chunk{background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,y2:0,"
        "stop:0 red,stop:1 blue);}"));

    label_2 = new QLabel(this);
    label_2->setObjectName(QStringLiteral("label_2"));
    label_2->setGeometry(20, 160, 351, 20);
    label_2->setFont(sized_font(font(), 10));
    label_2->setStyleSheet(QStringLiteral("background: transparent"));

    pushButton = new QPushButton(QStringLiteral("更新完成"), this);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setGeometry(180, 230, 81, 31);
    pushButton->setFont(sized_font(font(), 10));
    pushButton->setStyleSheet(QStringLiteral("background: transparent;border:3px groove "
                                             "gray;border-radius:5px;border-style: outset"));
    pushButton->setAutoDefault(false);
    pushButton->hide();
    connect(pushButton, &QPushButton::clicked, this, &download::done_over);
}

void download::change_progressbar_value(int value) {
    if (value < 1000)
        progressBar->setValue(value);
    else
        pushButton->show();
}

void download::change_filename(const QString& name) {
    label_2->setText(name);
}

void download::change_button(int code) {
    label->setText(error_text(code));
    pushButton->setText(QStringLiteral("更新失败"));
    pushButton->show();
}

void download::done_over() {
    thread->request_stop();
    close();
    // The window is gone; the controller starts a moment later.
    QThread::sleep(1);
    run_guarded([&] {
        const QString directory = setup.program_directory.isEmpty()
                                      ? QCoreApplication::applicationDirPath()
                                      : setup.program_directory;
        start_program_beside(directory, QStringLiteral("Rozovoreziz"));
    });
}

void download::reject() {
    close();
}

void download::closeEvent(QCloseEvent* event) {
    thread->request_stop();
    event->accept();
}
