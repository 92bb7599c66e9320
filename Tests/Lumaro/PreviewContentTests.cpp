/*
 * Files of awkward kinds are written to a temporary folder and loaded as previews, to check which
 * kind of content comes back. What is not a regular file gives no content at all, an image that
 * cannot reasonably be decoded gives only its facts, and a long text gives only its beginning.
 */
#include "Lumaro/Panels/PreviewContent.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace lumaro {
namespace {

// The bytes are sure to be on disk only once the QFile is destroyed on return, so load must be
// called on the returned path, after this function has ended.
std::string write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QFile::encodeName(file.fileName()).toStdString();
}

TEST(PreviewContent, RefusesWhatIsNotARegularFileWithoutWaiting) {
    QTemporaryDir dir;
    const std::string fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto started = std::chrono::steady_clock::now();
    // Opening a pipe for reading normally blocks until somebody opens it for writing, which nobody
    // does here.
    EXPECT_FALSE(PreviewContent::load(fifo));
    EXPECT_FALSE(PreviewContent::load(QFile::encodeName(dir.path()).toStdString()));
    EXPECT_FALSE(PreviewContent::load("/nonexistent/file"));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST(PreviewContent, AHugeImageHeaderFallsBackToTheFacts) {
    QTemporaryDir dir;
    // A bitmap header announcing 60000 × 60000 pixels and no pixels after it.
    QByteArray bmp("BM");
    // Lowest byte first, as bitmaps store numbers: 60000 is 0xEA60 and becomes 60 EA 00 00.
    auto le32 = [&bmp](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bmp.append(char((v >> (8 * i)) & 0xFF));
    };
    auto le16 = [&bmp](std::uint16_t v) {
        bmp.append(char(v & 0xFF));
        bmp.append(char(v >> 8));
    };
    // The 54 is 14 bytes of file header plus 40 of info header. At 24 bits a pixel, the announced
    // picture would need 10.8 billion bytes.
    le32(54);
    le32(0);
    le32(54); // file size, reserved, pixel offset
    le32(40);
    le32(60000);
    le32(60000); // info size, width, height
    le16(1);
    le16(24);
    le32(0);
    le32(0); // planes, bits, compression, image size
    le32(0);
    le32(0);
    le32(0);
    le32(0);
    const auto content = PreviewContent::load(write(dir, QStringLiteral("huge.bmp"), bmp));
    ASSERT_TRUE(content);
    EXPECT_EQ(content->kind, PreviewContent::Kind::facts);
    EXPECT_EQ(content->name, QStringLiteral("huge.bmp"));
}

TEST(PreviewContent, ReadsImagesAndTheStartOfTexts) {
    QTemporaryDir dir;
    QImage picture(4, 3, QImage::Format_RGB32);
    picture.fill(Qt::red);
    picture.save(dir.filePath(QStringLiteral("p.png")));
    const auto image =
        PreviewContent::load(QFile::encodeName(dir.filePath(QStringLiteral("p.png"))).toStdString());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->kind, PreviewContent::Kind::image);
    EXPECT_EQ(image->image.size(), QSize(4, 3));

    const QByteArray long_(200 * 1024, 'a');
    const auto text = PreviewContent::load(write(dir, QStringLiteral("notes.txt"), "<b>x</b>\n" + long_));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->kind, PreviewContent::Kind::text);
    // Every character here is one byte, so the length in characters equals the limit in bytes. The
    // size below is still that of the whole file, 9 + 204800 = 204809.
    EXPECT_EQ(text->text.size(), PreviewContent::textBytes);
    EXPECT_TRUE(text->text.startsWith(QStringLiteral("<b>x</b>")));
    EXPECT_EQ(text->size, 9 + 200 * 1024);
}

} // namespace
} // namespace lumaro
