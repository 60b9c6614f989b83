#include "sheet_png.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

namespace armsim {

namespace {

std::string save(const QByteArray& bytes, const std::string& path) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return path + ": " + file.errorString().toStdString();
    return {};
}

} // namespace

std::string write_sheet_png(const SheetImage& image, const std::string& path) {
    // QImage on a plain buffer needs no display and no application object.
    const QImage picture(image.rgb.data(), image.width, image.height, image.width * 3,
                         QImage::Format_RGB888);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG"))
            return path + ": cannot encode the picture";
    }
    return save(bytes, path);
}

std::string write_text_file(const std::string& text, const std::string& path) {
    return save(QByteArray::fromStdString(text), path);
}

} // namespace armsim
