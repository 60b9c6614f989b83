#pragma once

// The operator's words for a photo that cannot be read, and the reading of a photo
// the operator chose.

#include "images/photo_refusal.h"

#include <opencv2/core.hpp>

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

QString photo_refusal_text(const PhotoProblem& problem);

// Reads a photo file whole, refusing one too large to be a photo before reading it.
// The bytes, or empty and *problem set.
std::vector<std::uint8_t> read_photo_file(const QString& path, PhotoProblem* problem);

// The file dialog's filter of the photos the operator may choose: JPEG and PNG.
QString photo_file_filter();

// Reads and decodes the photo at `path` and hands its picture to `read`, under the wait
// cursor. A problem at any step, the one `read` returns included, is logged as "<what>
// photo <path> refused: ..." and shown to the operator; true when there was none.
bool read_chosen_photo(const QString& path, const QString& what,
                       const std::function<PhotoProblem(const cv::Mat& bgr)>& read);
