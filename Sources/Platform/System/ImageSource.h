#pragma once

#include "Platform/System/Image.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace lumaro::sys {

// An image file opened for reading. Its size and orientation come from the header alone, so a caller
// can refuse a file too large to hold before a single pixel is decoded. Reads PNG, JPEG and WebP.
class ImageSource final {
public:
    enum class Format { png, jpeg, webp };

    // Opens a regular file and reads its header. Nothing when the file cannot be opened, is not a
    // regular file, or is not one of the formats above with a readable size.
    [[nodiscard]] static std::optional<ImageSource> open(const std::string& path);

    [[nodiscard]] Format format() const { return format_; }
    // The stored size, before the orientation is applied.
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    // The EXIF orientation, 1 to 8; 1 when the file has none.
    [[nodiscard]] int orientation() const { return orientation_; }

    // Decodes the image into an 8-bit grey copy (transparent parts on white), scaled down so that
    // its longer side is at most `maxPixelSize`, and turned the way its orientation says. Nothing
    // when the pixels cannot be decoded or do not have the size the header gave.
    [[nodiscard]] std::optional<Image> thumbnail(int maxPixelSize);

private:
    struct CloseFile {
        void operator()(std::FILE* file) const;
    };
    ImageSource(std::FILE* file, Format format, int width, int height, int orientation)
        : file_(file), format_(format), width_(width), height_(height), orientation_(orientation) {}

    std::unique_ptr<std::FILE, CloseFile> file_;
    Format format_;
    int width_;
    int height_;
    int orientation_;
};

} // namespace lumaro::sys
