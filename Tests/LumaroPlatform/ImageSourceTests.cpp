/*
 * Checks that image files are measured from their headers and decoded to upright 8-bit grey. The
 * tests draw pictures with Leptonica and encode them, or assemble WebP bytes by hand, then write
 * them to a temporary folder and open them with ImageSource::open. An opened source gives the size
 * and orientation as stored; thumbnail decodes the pixels afterwards, so a file can open and still
 * fail to decode. Crafted WebP files are also measured by Leptonica's own header reader, and both
 * answers must agree.
 */
#include "Platform/System/ImageSource.h"
#include "Support/ImageFiles.h"
#include "Support/TempDir.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

using namespace lumaro;
using test::ImageFormat;

namespace {

const char* name(ImageFormat format) {
    switch (format) {
    case ImageFormat::png:
        return "png";
    case ImageFormat::jpeg:
        return "jpeg";
    case ImageFormat::webp:
        return "webp";
    }
    return "?";
}

constexpr ImageFormat allFormats[] = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp};

// Grey values of an image, row by row.
using Rows = std::vector<std::vector<int>>;

// The width comes from the first row, so there must be at least one row and all rows must be
// equally long. Values must lie in 0 to 255 to fit the 8-bit pixels.
test::PixPtr greyImage(const Rows& rows) {
    test::PixPtr pix(pixCreate(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), 8));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            pixSetPixel(pix.get(), static_cast<int>(x), static_cast<int>(y),
                        static_cast<l_uint32>(rows[y][x]));
    return pix;
}

// The reverse of greyImage: the result at [y][x] is the pixel in row y, column x. It follows the
// image's own size, so callers compare sizes before values.
Rows rowsOf(const sys::Image& image) {
    Rows rows(static_cast<std::size_t>(image.height()),
              std::vector<int>(static_cast<std::size_t>(image.width())));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            l_uint32 value = 0;
            pixGetPixel(image.pix(), x, y, &value);
            rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = static_cast<int>(value);
        }
    return rows;
}

} // namespace

TEST(ImageSource, ReadsTheSizeOfEachFormatAndDecodesItToGrey) {
    test::TempDir dir;
    const test::PixPtr colour(pixCreate(37, 23, 32));
    // Leptonica keeps red in the top byte, so this is red 0x20, green 0x60 and blue 0xa0.
    pixSetAllArbitrary(colour.get(), 0x2060a000);
    const test::PixPtr grey(pixCreate(37, 23, 8));
    const test::PixPtr twoColour(pixCreate(37, 23, 1));
    for (const auto format : allFormats) {
        for (Pix* pix : {colour.get(), grey.get(), twoColour.get()}) {
            // The name has no extension and is the same for all formats, so the format can only be
            // told from the bytes.
            const auto path = dir.write("image", test::encode(pix, format));
            auto source = sys::ImageSource::open(path);
            ASSERT_TRUE(source) << name(format) << " depth " << pixGetDepth(pix);
            EXPECT_EQ(source->width(), 37);
            EXPECT_EQ(source->height(), 23);
            EXPECT_EQ(source->orientation(), 1);
            // A limit far above 37 leaves the picture at its full size.
            const auto image = source->thumbnail(4096);
            ASSERT_TRUE(image) << name(format) << " depth " << pixGetDepth(pix);
            EXPECT_EQ(image->width(), 37);
            EXPECT_EQ(image->height(), 23);
            EXPECT_EQ(image->depth(), 8);
        }
    }
}

TEST(ImageSource, TransparentPartsAreReadOnWhite) {
    test::TempDir dir;
    // Clear pixels whose colour is black, as screenshots of windows with shadows have them.
    const test::PixPtr pix(pixCreate(8, 8, 32));
    // pixCreate clears every sample; declaring four samples per pixel makes the zero alpha part of
    // the encoded picture.
    pixSetSpp(pix.get(), 4);
    const auto path = dir.write("clear.png", test::encode(pix.get(), ImageFormat::png));
    const auto image = sys::ImageSource::open(path)->thumbnail(4096);
    ASSERT_TRUE(image);
    l_uint32 value = 0;
    pixGetPixel(image->pix(), 3, 3, &value);
    EXPECT_EQ(value, 255u);
}

TEST(ImageSource, TheSizeComesFromTheHeaderAlone) {
    test::TempDir dir;
    const test::PixPtr pix(pixCreate(640, 480, 8));
    pixSetAllArbitrary(pix.get(), 90);
    const std::string png = test::encode(pix.get(), ImageFormat::png);
    const std::string jpeg = test::encode(pix.get(), ImageFormat::jpeg);
    // Cut right after the header: the pixel data is not there at all.
    const std::pair<std::string, std::string> cases[] = {
        {"png", png.substr(0, 33)},
        {"jpeg", jpeg.substr(0, jpeg.find("\xff\xc4"))},
    };
    // The PNG keeps 33 bytes: 8 of signature, then the IHDR chunk with 4 of length, 4 of type, 13
    // of data and 4 of checksum. The JPEG stops before its first FF C4 marker, which starts a
    // Huffman table, so the size must stand in front of that.
    for (const auto& [label, bytes] : cases) {
        const auto path = dir.write("cut", bytes);
        auto source = sys::ImageSource::open(path);
        ASSERT_TRUE(source) << label;
        EXPECT_EQ(source->width(), 640) << label;
        EXPECT_EQ(source->height(), 480) << label;
        EXPECT_FALSE(source->thumbnail(4096)) << label;
    }
}

TEST(ImageSource, OrientationTurnsTheImageUpright) {
    // Six values 50 apart, so that the eight turns stay distinct even with JPEG's losses.
    const Rows stored = {{0, 50, 100}, {150, 200, 250}};
    // Indexed by the orientation value, so entry 0 is a filler. Orientation 6 is a quarter turn
    // clockwise: the stored left column 0, 150, read from the bottom, becomes the top row 150, 0.
    const std::array<Rows, 9> upright = {{
        {},
        {{0, 50, 100}, {150, 200, 250}},
        {{100, 50, 0}, {250, 200, 150}},
        {{250, 200, 150}, {100, 50, 0}},
        {{150, 200, 250}, {0, 50, 100}},
        {{0, 150}, {50, 200}, {100, 250}},
        {{150, 0}, {200, 50}, {250, 100}},
        {{250, 100}, {200, 50}, {150, 0}},
        {{100, 250}, {50, 200}, {0, 150}},
    }};
    test::TempDir dir;
    const auto pix = greyImage(stored);
    for (const auto format : allFormats) {
        for (int orientation = 1; orientation <= 8; ++orientation) {
            const auto path = dir.write("turned", test::encode(pix.get(), format, orientation));
            auto source = sys::ImageSource::open(path);
            ASSERT_TRUE(source) << name(format) << " " << orientation;
            EXPECT_EQ(source->orientation(), orientation) << name(format);
            // The source reports the stored width, even for orientations 5 to 8, whose upright
            // image is only 2 wide.
            EXPECT_EQ(source->width(), 3);
            const auto image = source->thumbnail(4096);
            ASSERT_TRUE(image) << name(format) << " " << orientation;
            const Rows read = rowsOf(*image);
            const Rows& expected = upright[static_cast<std::size_t>(orientation)];
            ASSERT_EQ(read.size(), expected.size()) << name(format) << " " << orientation;
            ASSERT_EQ(read[0].size(), expected[0].size()) << name(format) << " " << orientation;
            // PNG and WebP must give back the exact values, while JPEG may be off by up to 12,
            // well below the step of 50.
            for (std::size_t y = 0; y < read.size(); ++y)
                for (std::size_t x = 0; x < read[y].size(); ++x)
                    EXPECT_NEAR(read[y][x], expected[y][x], format == ImageFormat::jpeg ? 12 : 0)
                        << name(format) << " orientation " << orientation << " at " << x << "," << y;
        }
    }
}

TEST(ImageSource, FilesThatAreNoReadableImageOpenToNothing) {
    test::TempDir dir;
    const test::PixPtr pix(pixCreate(20, 10, 8));
    const std::string png = test::encode(pix.get(), ImageFormat::png);
    const std::string jpeg = test::encode(pix.get(), ImageFormat::jpeg);
    const std::string webp = test::encode(pix.get(), ImageFormat::webp);
    l_uint8* gifData = nullptr;
    size_t gifSize = 0;
    // Leptonica allocates this buffer and the caller frees it with lept_free, here once the bytes
    // are copied into a string.
    ASSERT_EQ(pixWriteMemGif(&gifData, &gifSize, pix.get()), 0);
    const std::string gif(reinterpret_cast<const char*>(gifData), gifSize);
    lept_free(gifData);
    std::string zeroWidth = png;
    // Bytes 16 to 19 hold the PNG's width, after 8 bytes of signature, 4 of chunk length and 4 of
    // chunk type.
    zeroWidth.replace(16, 4, std::string(4, '\0'));
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "This is not a picture, only some words in a file."},
        {"gif, whose decoder reads every frame before its size can be checked", gif},
        {"png signature only", png.substr(0, 8)},
        {"png of zero width", zeroWidth},
        {"jpeg without a frame header", jpeg.substr(0, 2) + "\xff\xd9"},
        {"jpeg cut inside its headers", jpeg.substr(0, 30)},
        {"webp without an image chunk", webp.substr(0, 12) + "ICCP" + std::string(4, '\0')},
    };
    for (const auto& [label, bytes] : cases)
        EXPECT_FALSE(sys::ImageSource::open(dir.write("bad", bytes))) << label;

    EXPECT_FALSE(sys::ImageSource::open(dir / "missing.png"));
    EXPECT_FALSE(sys::ImageSource::open(dir.mkdirs("folder.png")));
    // Opening a FIFO for reading normally waits for a writer. There is none here, so a blocking
    // open would hang the test.
    const auto fifo = dir / "fifo.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(sys::ImageSource::open(fifo)) << "a FIFO must neither block nor be read";
}

namespace {

// Lowest byte first, as RIFF stores its numbers: 300 gives 2c 01 00 00.
std::string le32Bytes(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8), static_cast<char>(value >> 16),
            static_cast<char>(value >> 24)};
}

// The length leaves out the padding byte that brings odd data to an even size: ICCP with "abc"
// declares 3 and takes 8 + 3 + 1 = 12 bytes.
std::string webpChunk(const char* tag, const std::string& data) {
    std::string chunk = tag + le32Bytes(static_cast<std::uint32_t>(data.size())) + data;
    if (data.size() % 2) chunk += '\0';
    return chunk;
}

// A lossless bitstream header declaring `width` × `height`.
std::string losslessChunk(std::uint32_t width, std::uint32_t height) {
    // After the signature byte come 14 bits of width - 1 and 14 of height - 1, so sizes run from 1
    // to 16384. The 5 bytes of data are padded, which makes the chunk 14 bytes long.
    return webpChunk("VP8L", "\x2f" + le32Bytes((width - 1) | (height - 1) << 14));
}

// Four bytes of cleared flags, then width - 1 and height - 1 in three bytes each. With its header
// the chunk takes 18 bytes.
std::string canvasChunk(std::uint32_t width, std::uint32_t height) {
    const auto le24 = [](std::uint32_t v) { return le32Bytes(v).substr(0, 3); };
    return webpChunk("VP8X", std::string(4, '\0') + le24(width - 1) + le24(height - 1));
}

// A RIFF file of `chunks`, whose declared length covers only the first `covered` bytes of them.
std::string webpFile(const std::string& chunks, std::size_t covered) {
    // The declared length counts the 4 bytes of WEBP but not the 8 bytes before them. All of
    // chunks is written, however little covered admits to.
    return "RIFF" + le32Bytes(static_cast<std::uint32_t>(4 + covered)) + "WEBP" + chunks;
}

std::string webpFile(const std::string& chunks) {
    return webpFile(chunks, chunks.size());
}

// The size the decoder itself reads from the whole file, which is what it allocates before decoding.
std::optional<std::pair<int, int>> decoderSize(const std::string& bytes) {
    l_int32 width = 0, height = 0, samples = 0;
    if (readHeaderMemWebP(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), &width, &height,
                          &samples) != 0)
        return std::nullopt;
    return std::pair{width, height};
}

} // namespace

// Whatever a file's chunks say, the header gives the size the decoder will allocate, or nothing when the
// decoder would refuse the file, so a size limit checked on the header holds for the pixels.
TEST(ImageSource, AWebPIsMeasuredExactlyAsItsDecoderMeasuresIt) {
    test::TempDir dir;
    const std::string huge = losslessChunk(16384, 16384);
    // A lossless bitstream with no chunk header, which the decoder reads straight after the RIFF header;
    // its next bytes look like a chunk of 15 bytes, after which a small bitstream chunk follows.
    const std::string rawLossless = "\x2f" + le32Bytes(16383 | 16383u << 14) + std::string(3, '\0') +
                                    std::string(16, 'x') + losslessChunk(5, 3);
    // A lossy key frame, shown, of the largest size its header can hold, again without a chunk header.
    const std::string rawLossy = std::string("\x10\0\0\x9d\x01\x2a\xff\x3f\xff\x3f", 10) + std::string(6, 'x');
    // The first flag byte, 2, marks an animation, which canvasChunk never sets. The canvas is 299
    // + 1 by 199 + 1.
    const std::string animated = webpChunk("VP8X", std::string("\x02\0\0\0", 4) + le32Bytes(299).substr(0, 3) +
                                                       le32Bytes(199).substr(0, 3));
    std::string oldVersion = losslessChunk(7, 9);
    // Byte 12 is the last of the four size bytes, after 8 of chunk header and the signature. 0x20
    // sets bit 29 of the 32, the lowest of the three version bits, and leaves the size alone.
    oldVersion[12] = static_cast<char>(oldVersion[12] | 0x20);
    struct Case {
        const char* label;
        std::string bytes;
        std::optional<std::pair<int, int>> size;
    };
    // The raw lossless bitstream starts 2f ff ff ff 0f 00 00 00, which also reads as a tag and a
    // length of 15. With padding that skips the 16 x bytes and lands on the 5 by 3 chunk, so a
    // reader taking it for a chunk would report 5 by 3. The covered length of 18 takes in the
    // canvas chunk and nothing of the bitstream behind it.
    const Case cases[] = {
        {"a bitstream alone", webpFile(huge), std::pair{16384, 16384}},
        {"a first canvas that agrees", webpFile(canvasChunk(7, 9) + losslessChunk(7, 9)), std::pair{7, 9}},
        {"a canvas, another chunk, then a bitstream that agrees",
         webpFile(canvasChunk(7, 9) + webpChunk("ICCP", "abc") + losslessChunk(7, 9)), std::pair{7, 9}},
        {"a canvas after the bitstream", webpFile(huge + canvasChunk(5, 3)), std::pair{16384, 16384}},
        {"a first canvas smaller than the bitstream", webpFile(canvasChunk(5, 3) + huge), std::nullopt},
        {"a second bitstream of another size", webpFile(losslessChunk(5, 3) + huge), std::pair{5, 3}},
        {"a canvas past the file's declared length", webpFile(huge + canvasChunk(5, 3), huge.size()),
         std::pair{16384, 16384}},
        {"a bitstream past the file's declared length", webpFile(canvasChunk(5, 3) + huge, 18), std::nullopt},
        {"a raw lossless bitstream before a small chunk", webpFile(rawLossless), std::pair{16384, 16384}},
        {"a raw lossy bitstream", webpFile(rawLossy), std::pair{16383, 16383}},
        {"an animation, measured by its canvas", webpFile(animated), std::pair{300, 200}},
        {"a canvas with the file ending before its bitstream", webpFile(canvasChunk(640, 480)),
         std::pair{640, 480}},
        {"a lossless bitstream of an unknown version", webpFile(oldVersion), std::nullopt},
    };
    for (const Case& c : cases) {
        // Holds the table against the decoder first, so a wrong expectation shows up as such and
        // is not blamed on ImageSource.
        EXPECT_EQ(decoderSize(c.bytes), c.size) << c.label << ": as the decoder reads it";
        const auto image = sys::ImageSource::open(dir.write("crafted.webp", c.bytes));
        // Goes on only if both have a value or neither has, so *c.size below is never read while
        // empty.
        ASSERT_EQ(image.has_value(), c.size.has_value()) << c.label;
        if (image) {
            // The extra parentheses keep the macro from splitting the pair at its comma.
            EXPECT_EQ((std::pair{image->width(), image->height()}), *c.size) << c.label;
        }
    }
}
