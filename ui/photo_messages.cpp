#include "ui/photo_messages.h"

#include "base/guarded.h"
#include "base/operator_messages.h"
#include "images/photo_file.h"

#include <QApplication>
#include <QFile>

namespace {

// A phone's largest JPEG is a few tens of MB; PNGs of such photos are larger.
constexpr qint64 photo_max_bytes = 200LL * 1024 * 1024;

} // namespace

QString photo_refusal_text(const PhotoProblem& problem) {
    switch (problem.refusal) {
    case PhotoRefusal::none:
        return QString();
    case PhotoRefusal::not_an_image:
        return QStringLiteral("所选文件不是JPEG或PNG照片");
    case PhotoRefusal::damaged:
        return QStringLiteral("照片文件已损坏，无法读取");
    case PhotoRefusal::too_small:
        return QStringLiteral("照片太小，看不清纸上的笔画");
    case PhotoRefusal::too_large:
        return QStringLiteral("照片太大（超过6000万像素），请换一张照片");
    case PhotoRefusal::no_paper:
        return QStringLiteral("照片中找不到纸：请把整张纸放在深色桌面上拍摄");
    case PhotoRefusal::no_pattern:
        return QStringLiteral("纸上找不到画笔测试的八笔：请拍摄画笔测试写出的纸");
    case PhotoRefusal::pattern_cut_off:
        return QStringLiteral("画笔测试的八笔没有全部拍进照片：请把整张纸拍进去");
    case PhotoRefusal::no_writing:
        return QStringLiteral("纸上找不到所写的字：请拍摄写好的那一联");
    case PhotoRefusal::no_long_stroke:
        return QStringLiteral("八笔下方找不到那一长笔：请拍摄本版画笔测试写出的纸");
    case PhotoRefusal::long_stroke_cut_off:
        return QStringLiteral("八笔下方的长笔没有全部拍进照片：请把整张纸拍进去");
    }
    return QString();
}

std::vector<std::uint8_t> read_photo_file(const QString& path, PhotoProblem* problem) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *problem = {PhotoRefusal::not_an_image,
                    QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString()};
        return {};
    }
    if (file.size() > photo_max_bytes) {
        *problem = {PhotoRefusal::too_large,
                    QStringLiteral("%1 holds %2 bytes").arg(path).arg(file.size()).toStdString()};
        return {};
    }
    const QByteArray bytes = file.readAll();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QString photo_file_filter() {
    return QStringLiteral("照片 (*.jpg *.jpeg *.png *.JPG *.JPEG *.PNG)");
}

bool read_chosen_photo(const QString& path, const QString& what,
                       const std::function<PhotoProblem(const cv::Mat& bgr)>& read) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PhotoProblem problem;
    const std::vector<std::uint8_t> bytes = read_photo_file(path, &problem);
    if (!problem) {
        const DecodedPhoto photo = decode_photo(bytes);
        problem = photo.problem ? photo.problem : read(photo.bgr);
    }
    QApplication::restoreOverrideCursor();
    if (!problem)
        return true;
    log_info(QStringLiteral("%1 photo %2 refused: %3")
                 .arg(what, path, QString::fromStdString(problem.detail)));
    show_hint(photo_refusal_text(problem));
    return false;
}
