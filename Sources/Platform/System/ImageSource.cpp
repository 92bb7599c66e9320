/*
 * Opens an image file, learns its format, size and orientation from the header alone, and later
 * decodes it into a small upright grey picture. Opening tries the PNG, JPEG and WebP header
 * readers in turn, each working with positioned reads on the raw descriptor, and then wraps that
 * descriptor in a stdio stream for the decoders. Making a thumbnail rewinds the stream, decodes at
 * full size, insists that the result has the size the header promised, and then flattens
 * transparency, turns to grey, shrinks and rotates. Numbers taken from the file are checked before
 * they are used as offsets, lengths or sizes.
 */
#include "Platform/System/ImageSource.h"

#include "Platform/System/FileStat.h"
#include "Platform/System/RecognitionLibraries.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

namespace lumaro::sys {
namespace {

// A header walk gives up here, whatever the file claims, so a crafted file cannot keep it busy.
constexpr int kMaxSegments = 10'000;
constexpr std::uint32_t kMaxExifBytes = 1 << 20;

// What a header walk learns without decoding. An orientation of 1 means upright and stays when the
// file gives no usable EXIF value.
struct Header {
    ImageSource::Format format;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int orientation = 1;
};

using Leptonica = RecognitionLibraries::Leptonica;

// Only images decoded by the loaded library are ever held.
struct FreePix {
    void operator()(Pix* pix) const { RecognitionLibraries::leptonica()->pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, FreePix>;

// Reads all `count` bytes or fails; the end of the file counts as a failure. As pread leaves the
// descriptor's position alone, the header walks can jump about freely.
bool readAt(int fd, std::uint64_t offset, void* buffer, std::size_t count) {
    auto* out = static_cast<std::uint8_t*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = calls().pread(fd, out + done, count - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::vector<std::uint8_t>> readBytes(int fd, std::uint64_t offset, std::uint32_t count) {
    std::vector<std::uint8_t> bytes(count);
    if (!readAt(fd, offset, bytes.data(), count)) return std::nullopt;
    return bytes;
}

// The helpers below put numbers together byte by byte, so neither the machine's byte order nor
// alignment matters: the bytes 01 02 are 258 here and 513 in `le16`.
std::uint32_t be16(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 8 | p[1];
}
std::uint32_t be32(const std::uint8_t* p) {
    return be16(p) << 16 | be16(p + 2);
}
std::uint32_t le16(const std::uint8_t* p) {
    return std::uint32_t(p[1]) << 8 | p[0];
}
std::uint32_t le24(const std::uint8_t* p) {
    return std::uint32_t(p[2]) << 16 | le16(p);
}
std::uint32_t le32(const std::uint8_t* p) {
    return std::uint32_t(p[3]) << 24 | le24(p);
}

// The Orientation tag (0x0112) of the first image directory of EXIF data, which is laid out as TIFF.
int exifOrientation(std::span<const std::uint8_t> tiff) {
    static constexpr std::uint8_t prefix[] = {'E', 'x', 'i', 'f', 0, 0};
    // JPEG segments carry this prefix, while PNG chunks hold the bare TIFF data. It must go first,
    // because offsets inside the data count from the TIFF header.
    if (tiff.size() >= sizeof prefix && std::equal(std::begin(prefix), std::end(prefix), tiff.begin()))
        tiff = tiff.subspan(sizeof prefix);
    if (tiff.size() < 8) return 1;
    bool little;
    if (tiff[0] == 'I' && tiff[1] == 'I' && tiff[2] == 42 && tiff[3] == 0)
        little = true;
    else if (tiff[0] == 'M' && tiff[1] == 'M' && tiff[2] == 0 && tiff[3] == 42)
        little = false;
    else
        return 1;
    // Offsets are 64 bits wide, so a directory offset close to 2^32 fails the bounds test instead
    // of wrapping round to a small one.
    const auto u16 = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
        if (at + 2 > tiff.size()) return std::nullopt;
        return little ? le16(&tiff[at]) : be16(&tiff[at]);
    };
    const auto u32 = [&](std::uint64_t at) -> std::optional<std::uint32_t> {
        if (at + 4 > tiff.size()) return std::nullopt;
        return little ? le32(&tiff[at]) : be32(&tiff[at]);
    };
    const auto directory = u32(4);
    if (!directory) return 1;
    const auto entries = u16(*directory);
    if (!entries) return 1;
    for (std::uint32_t i = 0; i < *entries; ++i) {
        // A directory is a 2-byte count followed by 12-byte entries: tag, type, count, value. With
        // the directory at 8, entry 1 starts at 8 + 2 + 12 = 22 and its value at 30.
        const std::uint64_t entry = std::uint64_t(*directory) + 2 + 12 * std::uint64_t(i);
        const auto tag = u16(entry);
        if (!tag) break;
        if (*tag != 0x0112) continue;
        const auto type = u16(entry + 2);
        const auto count = u32(entry + 4);
        const auto value = u16(entry + 8);
        // Type 3 is a 16-bit number, which sits in the first two bytes of the 4-byte value field
        // in either byte order. This is why `value` is read with `u16`.
        if (type != 3u || !count || *count < 1 || !value || *value < 1 || *value > 8) return 1;
        return static_cast<int>(*value);
    }
    return 1;
}

int exifOrientationAt(int fd, std::uint64_t offset, std::uint32_t length) {
    // Tested before `readBytes` allocates, since the length is whatever the file claims, up to 4
    // GiB.
    if (length > kMaxExifBytes) return 1;
    const auto bytes = readBytes(fd, offset, length);
    return bytes ? exifOrientation(*bytes) : 1;
}

std::optional<Header> pngHeader(int fd, const std::uint8_t* head) {
    static constexpr std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::memcmp(head, signature, sizeof signature) != 0) return std::nullopt;
    // IHDR must come first and be 13 bytes long. Only then are the bytes at 16 and 20 the width
    // and height.
    if (be32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0) return std::nullopt;
    Header header{ImageSource::Format::png, be32(head + 16), be32(head + 20)};
    // The orientation sits in an eXIf chunk, which comes before the pixel data.
    std::uint64_t offset = 8;
    for (int i = 0; i < kMaxSegments; ++i) {
        std::uint8_t chunk[8];
        // Running out of file here costs only the orientation, as the size is already known.
        if (!readAt(fd, offset, chunk, sizeof chunk)) break;
        const std::uint32_t length = be32(chunk);
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        if (std::memcmp(chunk + 4, "eXIf", 4) == 0) {
            header.orientation = exifOrientationAt(fd, offset + 8, length);
            break;
        }
        // A chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum. IHDR with its
        // 13 bytes leads from 8 to 33.
        offset += 12 + std::uint64_t(length);
    }
    return header;
}

// C4, C8 and CC lie inside the range of frame markers but describe no frame: they are Huffman
// tables, a reserved code and arithmetic coding settings.
bool isStartOfFrame(std::uint8_t marker) {
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<Header> jpegHeader(int fd, const std::uint8_t* head) {
    if (head[0] != 0xff || head[1] != 0xd8) return std::nullopt;
    Header header{ImageSource::Format::jpeg};
    bool sawExif = false;
    std::uint64_t offset = 2;
    for (int i = 0; i < kMaxSegments; ++i) {
        std::uint8_t segment[4];
        if (!readAt(fd, offset, segment, 2)) return std::nullopt;
        if (segment[0] != 0xff) return std::nullopt;
        const std::uint8_t marker = segment[1];
        if (marker == 0xff) { // fill byte
            offset += 1;
            continue;
        }
        // These markers stand alone, with no length after them. Reading one would take the next
        // marker's bytes for a length.
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) {
            offset += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt; // pixel data before any frame header
        if (!readAt(fd, offset + 2, segment + 2, 2)) return std::nullopt;
        const std::uint32_t length = be16(segment + 2);
        // The length counts its own two bytes. Below 2 it is malformed, and `length - 2` further
        // down would wrap.
        if (length < 2) return std::nullopt;
        if (isStartOfFrame(marker)) {
            std::uint8_t frame[5];
            if (length < 2 + sizeof frame || !readAt(fd, offset + 4, frame, sizeof frame))
                return std::nullopt;
            // The frame holds one byte of sample precision, then the height, then the width.
            header.height = be16(frame + 1);
            header.width = be16(frame + 3);
            return header;
        }
        // XMP data uses the same marker, so `sawExif` is set only once the Exif prefix is found.
        // The first such segment decides.
        if (marker == 0xe1 && !sawExif) {
            const auto data = readBytes(fd, offset + 4, length - 2);
            if (data && data->size() >= 6 && std::memcmp(data->data(), "Exif\0\0", 6) == 0) {
                sawExif = true;
                header.orientation = exifOrientation(*data);
            }
        }
        // The length leaves out the two marker bytes: a segment at 2 with length 16 is followed by
        // one at 20.
        offset += 2 + std::uint64_t(length);
    }
    return std::nullopt;
}

// The size the WebP decoder will allocate, found by its own rules, so that no file can show this walk
// one size and the decoder another: after the RIFF header either a canvas chunk, whose size then holds
// (alone for an animation, or when the file ends before the bitstream's header), followed by chunks up
// to the first bitstream chunk, which must agree with it; or at once a bitstream chunk or a raw
// bitstream without a chunk header. Sizes are taken as the decoder takes them, in 32 bits.
std::optional<Header> webpSize(int fd, const std::uint8_t* head) {
    const auto stat = statFd(fd);
    if (!stat || stat->size < 12) return std::nullopt;
    constexpr std::uint32_t kMaxChunkPayload = ~0u - 8 - 1;
    const std::uint32_t riffSize = le32(head + 4);
    if (riffSize < 12 || riffSize > kMaxChunkPayload) return std::nullopt;
    Header header{ImageSource::Format::webp};
    std::uint64_t at = 12;
    const std::uint64_t fileSize = static_cast<std::uint64_t>(stat->size);
    // `at` moves only over bytes this has already found to be there, and the file holds at least
    // 12, so the difference cannot wrap.
    const auto left = [&] { return fileSize - at; };

    std::optional<std::pair<std::uint32_t, std::uint32_t>> canvas;
    // Where the decoder runs out of data: a canvas read so far is its answer.
    const auto outOfData = [&]() -> std::optional<Header> {
        if (!canvas) return std::nullopt;
        header.width = canvas->first;
        header.height = canvas->second;
        return header;
    };
    std::uint8_t chunk[18];
    if (left() < 8 || !readAt(fd, at, chunk, 8)) return std::nullopt;
    if (std::memcmp(chunk, "VP8X", 4) == 0) {
        if (le32(chunk + 4) != 10 || left() < 18 || !readAt(fd, at, chunk, 18)) return std::nullopt;
        // Both sides are stored less one in 24 bits: a stored 799 means 800.
        const std::uint32_t width = 1 + le24(chunk + 12), height = 1 + le24(chunk + 15);
        // The area must fit in 32 bits, so a canvas of 65536 by 65536 is refused.
        if (std::uint64_t(width) * height >= (std::uint64_t(1) << 32)) return std::nullopt;
        canvas = std::pair{width, height};
        at += 18;
        constexpr std::uint32_t kAnimation = 0x2;
        if (le32(chunk + 8) & kAnimation) return outOfData();
        if (left() < 4) return outOfData();
        // Chunks before the bitstream, each whole and within the RIFF length as the decoder counts it.
        std::uint32_t total = 4 + 18;
        for (int i = 0;; ++i) {
            if (i == kMaxSegments) return std::nullopt;
            if (left() < 8) return outOfData();
            if (!readAt(fd, at, chunk, 8)) return std::nullopt;
            const std::uint32_t size = le32(chunk + 4);
            if (size > kMaxChunkPayload) return std::nullopt;
            // The 8-byte chunk header plus the payload, padded to an even length: sizes 5 and 6
            // both take 14 bytes. The test above keeps this sum from wrapping.
            const std::uint32_t onDisk = (8 + size + 1) & ~1u;
            total += onDisk;
            if (total > riffSize) return std::nullopt;
            // Leaves `at` on the bitstream chunk, whose header is read again below. The chunk need
            // not lie whole in the file.
            if (std::memcmp(chunk, "VP8 ", 4) == 0 || std::memcmp(chunk, "VP8L", 4) == 0) break;
            if (left() < onDisk) return outOfData();
            at += onDisk;
        }
    }

    // The bitstream: a chunk, or (only right after the RIFF header) raw data filling the rest.
    if (left() < 8) return outOfData();
    if (!readAt(fd, at, chunk, 8)) return std::nullopt;
    bool lossless;
    std::uint64_t compressed;
    if (std::memcmp(chunk, "VP8 ", 4) == 0 || std::memcmp(chunk, "VP8L", 4) == 0) {
        const std::uint32_t size = le32(chunk + 4);
        // The RIFF size was found to be at least 12, so the subtraction cannot wrap.
        if (size > riffSize - 12) return std::nullopt;
        lossless = chunk[3] == 'L';
        compressed = size;
        at += 8;
    } else {
        std::uint8_t raw[5];
        // Raw data counts as lossless when it starts with that format's signature byte and its
        // three version bits are zero. Anything else is tried as lossy, where the start code test
        // decides.
        lossless = left() >= 5 && readAt(fd, at, raw, 5) && raw[0] == 0x2f && (raw[4] >> 5) == 0;
        compressed = left();
    }
    if (compressed > kMaxChunkPayload) return std::nullopt;

    std::uint32_t width, height;
    std::uint8_t d[10];
    if (lossless) {
        if (left() < 5) return outOfData();
        if (!readAt(fd, at, d, 5) || d[0] != 0x2f || (d[4] >> 5) != 0) return std::nullopt;
        // Two 14-bit fields, each less one. For 100 by 50 the bits are 99 + (49 << 14) = 802915.
        const std::uint32_t bits = le32(d + 1);
        width = (bits & 0x3fff) + 1;
        height = ((bits >> 14) & 0x3fff) + 1;
    } else {
        if (left() < 10) return outOfData();
        if (!readAt(fd, at, d, 10) || d[3] != 0x9d || d[4] != 0x01 || d[5] != 0x2a) return std::nullopt;
        const std::uint32_t frame = le24(d);
        const bool keyFrame = (frame & 1) == 0, shown = (frame >> 4) & 1;
        // The 3-byte frame tag holds, from the lowest bit: 0 for a key frame, three bits of
        // version, one bit for a shown frame, and 19 bits for the length of the first partition,
        // which must be smaller than the whole bitstream.
        if (!keyFrame || ((frame >> 1) & 7) > 3 || !shown || (frame >> 5) >= compressed) return std::nullopt;
        // The upper two bits of each field are a scaling hint and do not belong to the size.
        width = le16(d + 6) & 0x3fff;
        height = le16(d + 8) & 0x3fff;
        if (width == 0 || height == 0) return std::nullopt;
    }
    if (canvas && *canvas != std::pair{width, height}) return std::nullopt;
    header.width = width;
    header.height = height;
    return header;
}

std::optional<Header> webpHeader(int fd, const std::uint8_t* head) {
    if (std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WEBP", 4) != 0) return std::nullopt;
    auto header = webpSize(fd, head);
    if (!header) return std::nullopt;
    // The orientation, which the decoder leaves alone: an EXIF chunk, usually after the bitstream.
    // Bytes after the RIFF length belong to no chunk.
    const std::uint64_t end = 8 + std::uint64_t(le32(head + 4));
    std::uint64_t offset = 12;
    // Unlike the JPEG walk this goes on after a match, so the last EXIF chunk that fits decides.
    for (int i = 0; i < kMaxSegments && offset + 8 <= end; ++i) {
        std::uint8_t chunk[8];
        if (!readAt(fd, offset, chunk, sizeof chunk)) break;
        const std::uint32_t size = le32(chunk + 4);
        if (std::memcmp(chunk, "EXIF", 4) == 0 && offset + 8 + size <= end) {
            header->orientation = exifOrientationAt(fd, offset + 8, size);
        }
        // Odd payloads are followed by a padding byte: size 7 advances by 8 + 7 + 1 = 16.
        offset += 8 + std::uint64_t(size) + (size & 1);
    }
    return header;
}

std::optional<Header> readHeader(int fd) {
    std::uint8_t head[24];
    // 24 bytes reach to the end of the PNG height, the furthest a reader looks into `head`. A
    // shorter file is turned down here.
    if (!readAt(fd, 0, head, sizeof head)) return std::nullopt;
    for (const auto reader : {pngHeader, jpegHeader, webpHeader}) {
        if (auto header = reader(fd, head)) return header;
    }
    return std::nullopt;
}

// Turns `pix` the way an EXIF orientation says it should be seen.
PixPtr oriented(const Leptonica& l, PixPtr pix, int orientation) {
    switch (orientation) {
    case 2:
        // A null target makes a new image, and the old one is freed with the `pix` parameter.
        return PixPtr(l.pixFlipLR(nullptr, pix.get()));
    case 3:
        return PixPtr(l.pixRotate180(nullptr, pix.get()));
    case 4:
        return PixPtr(l.pixFlipTB(nullptr, pix.get()));
    // Orientation 5 swaps rows and columns: a clockwise quarter turn followed by a left-right
    // mirror, done in place on the turned copy. Case 7 does the same from an anticlockwise turn.
    case 5: {
        PixPtr turned(l.pixRotate90(pix.get(), 1));
        if (turned) l.pixFlipLR(turned.get(), turned.get());
        return turned;
    }
    case 6:
        return PixPtr(l.pixRotate90(pix.get(), 1));
    case 7: {
        PixPtr turned(l.pixRotate90(pix.get(), -1));
        if (turned) l.pixFlipLR(turned.get(), turned.get());
        return turned;
    }
    case 8:
        return PixPtr(l.pixRotate90(pix.get(), -1));
    default:
        return pix;
    }
}

} // namespace

void ImageSource::CloseFile::operator()(std::FILE* file) const {
    std::fclose(file);
}

std::optional<ImageSource> ImageSource::open(const std::string& path) {
    // Non-blocking, so that a FIFO given as an image cannot hold the thread at open.
    UniqueFd fd(calls().open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC, 0));
    if (!fd) return std::nullopt;
    const auto stat = statFd(fd.get());
    if (!stat || !stat->isRegular()) return std::nullopt;
    const auto header = readHeader(fd.get());
    // PNG sides are 32 bits wide, so they are held to the range of `int` before the casts below.
    if (!header || header->width == 0 || header->height == 0 || header->width > INT32_MAX ||
        header->height > INT32_MAX)
        return std::nullopt;
    // On success the stream owns the descriptor, and `fd` must let go of it or it would be closed
    // twice. On failure `fd` still owns it, so the release comes after the test.
    std::FILE* file = ::fdopen(fd.get(), "rb");
    if (!file) return std::nullopt;
    (void)fd.release();
    return ImageSource(file, header->format, static_cast<int>(header->width),
                       static_cast<int>(header->height), header->orientation);
}

std::optional<Image> ImageSource::thumbnail(int maxPixelSize) {
    if (maxPixelSize < 1) return std::nullopt;
    const Leptonica* library = RecognitionLibraries::leptonica();
    // Tested before any PixPtr is filled, because `FreePix` uses the library without asking.
    if (!library) return std::nullopt;
    const Leptonica& l = *library;
    std::FILE* file = file_.get();
    // An earlier call has left the stream at some later position, so each decode starts again from
    // the beginning.
    std::rewind(file);
    PixPtr decoded;
    switch (format_) {
    case Format::png:
        decoded.reset(l.pixReadStreamPng(file));
        break;
    case Format::jpeg:
        // The reduction of 1 decodes at full size, as the comparison with the header's size below
        // requires.
        decoded.reset(l.pixReadStreamJpeg(file, 0, 1, nullptr, 0));
        break;
    case Format::webp:
        decoded.reset(l.pixReadStreamWebP(file));
        break;
    }
    if (!decoded || l.pixGetWidth(decoded.get()) != width_ || l.pixGetHeight(decoded.get()) != height_)
        return std::nullopt;

    // Pixels with an alpha channel are blended onto white first. The grey conversion looks at
    // colour alone and would bring out whatever lies under transparent areas.
    if (l.pixGetDepth(decoded.get()) == 32 && l.pixGetSpp(decoded.get()) == 4) {
        decoded.reset(l.pixAlphaBlendUniform(decoded.get(), 0xffffff00));
        if (!decoded) return std::nullopt;
    }
    PixPtr grey(l.pixConvertTo8(decoded.get(), 0));
    // Frees the full-size decoded image before scaling allocates another.
    decoded.reset();
    if (!grey) return std::nullopt;

    const int longer = std::max(width_, height_);
    // Smaller images keep their size; nothing is enlarged.
    if (longer > maxPixelSize) {
        const double scale = double(maxPixelSize) / longer;
        // The longer side becomes exactly the limit, free of rounding. With a limit of 1000, 4000
        // by 3000 gives 1000 by 750, and 5000 by 1 gives 1000 by 1, as the rounded 0 is raised to
        // 1.
        const auto side = [&](int length) {
            return length == longer ? maxPixelSize
                                    : std::max(1, static_cast<int>(std::lround(length * scale)));
        };
        grey.reset(l.pixScaleToSize(grey.get(), side(width_), side(height_)));
        if (!grey) return std::nullopt;
    }
    // Turning comes last, when there are fewer pixels to move. A quarter turn only swaps the
    // sides, so the size limit still holds.
    PixPtr result = oriented(l, std::move(grey), orientation_);
    if (!result) return std::nullopt;
    return Image::adopt(result.release());
}

} // namespace lumaro::sys
