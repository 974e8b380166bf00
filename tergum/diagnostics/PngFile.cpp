/*
 * Encodes a raster with libpng's simplified API into a temporary file and renames it over the
 * target once it is complete; each failure path returns false.
 */
#include "tergum/diagnostics/PngFile.h"

#include <png.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace tergum {

bool PngFile::Write(const RgbRaster& picture, const std::filesystem::path& target) {
    if (picture.Width() <= 0 || picture.Height() <= 0)
        return false;
    // Placed in the target's own folder because rename cannot cross file systems; mkstemp replaces
    // the six X characters with a unique ending.
    std::string temporary = target.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // created with mode 0600
    if (fd < 0)
        return false;
    FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }

    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.Width());
    image.height = static_cast<png_uint_32>(picture.Height());
    image.format = PNG_FORMAT_RGB;
    const bool written = png_image_write_to_stdio(&image, file, 0, picture.Data(), 0, nullptr) != 0;
    png_image_free(&image);
    // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace tergum
