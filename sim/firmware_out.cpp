#include "firmware_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace armsim {

std::string write_firmware_image(const std::string& path, const Bytes& image) {
    const std::string temporary = path + ".part";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file)
        return temporary + ": " + std::strerror(errno);
    // An empty image writes nothing: fwrite must not be given its null data pointer.
    const bool written =
        image.empty() || std::fwrite(image.data(), 1, image.size(), file) == image.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        std::remove(temporary.c_str());
        return temporary + ": cannot write the image";
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        return path + ": " + std::strerror(errno);
    return std::string();
}

} // namespace armsim
