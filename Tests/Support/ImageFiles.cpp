/*
 * Produces image bytes for tests by encoding a Leptonica picture in memory and, for orientations
 * other than 1, splicing a hand-built EXIF block into the finished file. The small helpers append
 * integers in the byte order each container wants: big-endian for PNG, JPEG and the EXIF block,
 * little-endian for WebP. Encoding failures are thrown as std::runtime_error.
 */
#include "Support/ImageFiles.h"

#include "Support/TempDir.h"

#include <cstdint>
#include <leptonica/allheaders.h>
#include <stdexcept>

namespace lumaro::test {
namespace {

std::string be16(std::uint32_t v) {
    return {char(v >> 8), char(v)};
}
std::string be32(std::uint32_t v) {
    return be16(v >> 16) + be16(v & 0xffff);
}
std::string le24(std::uint32_t v) {
    return {char(v), char(v >> 8), char(v >> 16)};
}
std::string le32(std::uint32_t v) {
    return le24(v) + char(v >> 24);
}

// The checksum PNG chunks carry, computed bit by bit. Subtracting the low bit from zero gives a
// mask of all ones or all zeros, so the polynomial is applied only when that bit was set.
std::uint32_t crc32(std::string_view bytes) {
    std::uint32_t crc = 0xffffffff;
    for (const char c : bytes) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320 & (0u - (crc & 1)));
    }
    return ~crc;
}

// A big-endian TIFF structure with one directory holding only the Orientation tag.
std::string exifBlock(int orientation) {
    // The explicit length 4 keeps the NUL inside the literal. Offset 8 puts the directory right
    // behind the header, and the 16-bit orientation is padded to fill its four-byte value field.
    // The block is 26 bytes long.
    return std::string("MM\0*", 4) + be32(8) + be16(1) + be16(0x0112) + be16(3) + be32(1) +
           be16(static_cast<std::uint32_t>(orientation)) + be16(0) + be32(0);
}

} // namespace

void FreePix::operator()(Pix* pix) const {
    pixDestroy(&pix);
}

std::string fixture(std::string_view name) {
    return std::string(LUMARO_TEST_FIXTURES) + "/" + std::string(name);
}

std::string encode(Pix* pix, ImageFormat format, int orientation) {
    l_uint8* data = nullptr;
    size_t size = 0;
    // Starts as failed, so a format that no case handles ends in the exception below.
    l_ok failed = 1;
    switch (format) {
    case ImageFormat::png:
        failed = pixWriteMemPng(&data, &size, pix, 0);
        break;
    case ImageFormat::jpeg:
        failed = pixWriteMemJpeg(&data, &size, pix, 100, 0);
        break;
    case ImageFormat::webp:
        failed = pixWriteMemWebP(&data, &size, pix, 100, 1);
        break;
    }
    if (failed || !data) throw std::runtime_error("cannot encode the test image");
    std::string file(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    if (orientation == 1) return file;

    const std::string exif = exifBlock(orientation);
    switch (format) {
    case ImageFormat::png: { // after the signature and IHDR
        const std::string chunk = "eXIf" + exif;
        // 33 is the 8-byte signature plus the 25-byte IHDR chunk. The checksum covers the chunk's
        // type and data but not its length.
        return file.substr(0, 33) + be32(static_cast<std::uint32_t>(exif.size())) + chunk +
               be32(crc32(chunk)) + file.substr(33);
    }
    case ImageFormat::jpeg: // right after the start-of-image marker
        // The segment length counts its own 2 bytes, the 6-byte identifier and the block, here 34,
        // but not the marker.
        return file.substr(0, 2) + "\xff\xe1" + be16(static_cast<std::uint32_t>(2 + 6 + exif.size())) +
               std::string("Exif\0\0", 6) + exif + file.substr(2);
    case ImageFormat::webp: { // the extended layout: a VP8X header chunk, the image, then the EXIF chunk
        const auto w = static_cast<std::uint32_t>(pixGetWidth(pix)),
                   h = static_cast<std::uint32_t>(pixGetHeight(pix));
        // The payload of 10 bytes is 4 of flags and 3 each for width and height, both stored minus
        // one.
        const std::string vp8x = "VP8X" + le32(10) + std::string("\x08\0\0\0", 4) + le24(w - 1) + le24(h - 1);
        // Dropping 12 bytes removes the old RIFF header and "WEBP"; the new size counts from
        // "WEBP" on.
        const std::string body =
            "WEBP" + vp8x + file.substr(12) + "EXIF" + le32(static_cast<std::uint32_t>(exif.size())) + exif;
        return "RIFF" + le32(static_cast<std::uint32_t>(body.size())) + body;
    }
    }
    return file;
}

// One bit per pixel keeps the picture small: 10000 by 5000 takes about 6 MB before compression.
void writeBlankPng(const std::string& path, int width, int height) {
    PixPtr pix(pixCreate(width, height, 1));
    l_uint8* data = nullptr;
    size_t size = 0;
    if (!pix || pixWriteMemPng(&data, &size, pix.get(), 0) || !data)
        throw std::runtime_error("cannot write " + path);
    writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size));
    lept_free(data);
}

} // namespace lumaro::test
