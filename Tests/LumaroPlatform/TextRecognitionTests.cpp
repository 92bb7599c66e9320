#include "Platform/System/ImageSource.h"
#include "Platform/System/TextRecognition.h"
#include "Support/ImageFiles.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <string>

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

namespace {

bool mapped(const std::string& library) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.find(library) != std::string::npos) return true;
    }
    return false;
}

} // namespace

// Nothing of the recognition library is in the process until the first reading. The check runs in a
// process started for it alone, where no other test has read yet.
TEST(TextRecognition, TheLibraryIsLoadedByTheFirstReadingAndNotBefore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (mapped("libtesseract")) {
                std::fputs("loaded before any reading\n", stderr);
                std::_Exit(1);
            }
            test::PixPtr pix(pixCreate(200, 100, 8));
            pixSetAllArbitrary(pix.get(), 255);
            if (!sys::TextRecognition::lines(sys::Image::adopt(pix.release()))) {
                std::fputs("the reading failed\n", stderr);
                std::_Exit(1);
            }
            if (!mapped("libtesseract")) {
                std::fputs("not loaded after a reading\n", stderr);
                std::_Exit(1);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}
