#include "Platform/System/ImageSource.h"
#include "Platform/System/TextRecognition.h"
#include "Support/ImageFiles.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

using namespace lumaro;

TEST(TextRecognition, ReadsEachLineOfAScreenshotWithoutItsLineBreak) {
    auto source = sys::ImageSource::open(test::fixture("screenshot-words.png"));
    ASSERT_TRUE(source);
    const auto image = source->thumbnail(4096);
    ASSERT_TRUE(image);
    const auto lines = sys::TextRecognition::lines(*image);
    ASSERT_TRUE(lines);
    const std::vector<std::string> expected{"Quarterly budget review", "Invoice number 4721 is paid",
                                            "Harbour lighthouse schedule"};
    EXPECT_EQ(*lines, expected);
}

TEST(TextRecognition, ABlankImageHasNoLines) {
    test::PixPtr pix(pixCreate(200, 100, 8));
    pixSetAllArbitrary(pix.get(), 255);
    const auto lines = sys::TextRecognition::lines(sys::Image::adopt(pix.release()));
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->empty());
}
