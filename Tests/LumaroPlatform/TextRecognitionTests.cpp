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

// The engine asks whether to go on while it reads, and stops when told.
TEST(TextRecognition, ACancelledRecognitionStopsAndAnswersNothing) {
    auto source = sys::ImageSource::open(test::fixture("screenshot-words.png"));
    ASSERT_TRUE(source);
    const auto image = source->thumbnail(4096);
    ASSERT_TRUE(image);
    int asked = 0;
    // Lets the reading start, then stops it at the engine's first question.
    const auto lines = sys::TextRecognition::lines(*image, [&asked] { return ++asked > 1; });
    EXPECT_FALSE(lines);
    EXPECT_GE(asked, 2) << "the engine itself asked";
}

TEST(TextRecognition, ABlankImageHasNoLines) {
    test::PixPtr pix(pixCreate(200, 100, 8));
    pixSetAllArbitrary(pix.get(), 255);
    const auto lines = sys::TextRecognition::lines(sys::Image::adopt(pix.release()));
    ASSERT_TRUE(lines);
    EXPECT_TRUE(lines->empty());
}
