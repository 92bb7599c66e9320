#pragma once

#include <memory>
#include <string>
#include <string_view>

struct Pix;

namespace lumaro::test {

struct FreePix {
    void operator()(Pix* pix) const;
};
using PixPtr = std::unique_ptr<Pix, FreePix>;

// A file committed under Tests/Fixtures.
[[nodiscard]] std::string fixture(std::string_view name);

enum class ImageFormat { png, jpeg, webp };

// The bytes of `pix` written in `format` (JPEG at top quality, WebP lossless), with an EXIF block
// that gives `orientation` unless it is 1.
[[nodiscard]] std::string encode(Pix* pix, ImageFormat format, int orientation = 1);

// Writes a blank two-colour PNG: cheap even with tens of millions of pixels.
void writeBlankPng(const std::string& path, int width, int height);

} // namespace lumaro::test
