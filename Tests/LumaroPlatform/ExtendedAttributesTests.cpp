/*
 * Covers two separate readers: one for extended attributes through an open descriptor, the other
 * for property lists held in memory. The attribute test writes real attributes to a temporary file
 * and reads them back, so it depends on the file system. The property list test needs no files: it
 * feeds encoded lists, hand-written XML and junk to the decoders.
 */
#include "Platform/System/ExtendedAttributes.h"
#include "Platform/System/PropertyList.h"
#include "Platform/System/UniqueFd.h"
#include "Support/TempDir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/xattr.h>

using namespace lumaro;

namespace {
// Stores exactly the string's bytes with no terminator; flags of 0 create the attribute or replace
// an existing one.
bool setAttr(const std::string& path, const char* name, const std::string& value) {
    return ::setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}
} // namespace

TEST(ExtendedAttributes, ReadsSmallAndLargeValuesAndNothingForMissingOrEmpty) {
    test::TempDir dir;
    const auto file = dir.write("f", "");
    // The first write doubles as a probe: where it fails, the test is skipped, while later
    // failures to write count as errors.
    if (!setAttr(file, "user.small", "abc")) GTEST_SKIP() << "this file system takes no user attributes";
    const std::string big(3000, 'x'); // larger than the first read's buffer
    ASSERT_TRUE(setAttr(file, "user.big", big));
    // This attribute does exist, yet the reader must answer for it as it does for one that was
    // never set.
    ASSERT_TRUE(setAttr(file, "user.empty", ""));

    const sys::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(fd);
    const auto small = sys::readXattr(fd.get(), "user.small");
    ASSERT_TRUE(small);
    EXPECT_EQ(std::string(small->begin(), small->end()), "abc");
    const auto large = sys::readXattr(fd.get(), "user.big");
    ASSERT_TRUE(large);
    EXPECT_EQ(std::string(large->begin(), large->end()), big);
    EXPECT_FALSE(sys::readXattr(fd.get(), "user.empty"));
    EXPECT_FALSE(sys::readXattr(fd.get(), "user.none"));
    // An invalid descriptor must also give an empty answer, even for a name that exists on the
    // file.
    EXPECT_FALSE(sys::readXattr(-1, "user.small"));
}

TEST(PropertyList, ReadsStringArraysAndBooleansAndRefusesOtherShapes) {
    const auto list = sys::PropertyList::binaryStringArray({"https://a.example/f.zip", "https://a.example/"});
    EXPECT_EQ(sys::PropertyList::stringArray(list),
              (std::vector<std::string>{"https://a.example/f.zip", "https://a.example/"}));
    // A well-formed list of the wrong kind is refused just like junk; the same is checked the
    // other way round below.
    EXPECT_FALSE(sys::PropertyList::boolean(list));

    const auto yes = sys::PropertyList::binaryBoolean(true);
    EXPECT_EQ(sys::PropertyList::boolean(yes), true);
    EXPECT_EQ(sys::PropertyList::boolean(sys::PropertyList::binaryBoolean(false)), false);
    EXPECT_FALSE(sys::PropertyList::stringArray(yes));

    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><string>one</string><integer>2</integer></array></plist>)";
    const std::vector<std::uint8_t> mixed(xml.begin(), xml.end());
    EXPECT_FALSE(sys::PropertyList::stringArray(mixed)) << "one non-string element spoils the array";

    const std::string garbage = "not a property list";
    const std::vector<std::uint8_t> junk(garbage.begin(), garbage.end());
    EXPECT_FALSE(sys::PropertyList::stringArray(junk));
    EXPECT_FALSE(sys::PropertyList::boolean(junk));
    EXPECT_FALSE(sys::PropertyList::boolean({}));
}
