#include "Platform/System/TypeRegistry.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>

using namespace lumaro;
using sys::TypeFamily;

TEST(TypeRegistry, ReadsGlobsByWeightAndCaseAndFollowsAliasesAndParents) {
    test::TempDir dir;
    const auto system = dir.mkdirs("system/mime");
    const auto user = dir.mkdirs("user/mime");
    test::writeFile(system + "/globs2", "# comment\n"
                                        "50:text/x-first:*.same\n"
                                        "50:text/x-second:*.same\n"
                                        "40:application/x-low:*.pick\n"
                                        "60:application/x-high:*.pick\n"
                                        "50:text/x-c++src:*.C:cs\n"
                                        "50:text/x-csrc:*.c\n"
                                        "50:application/x-old-zip:*.oz\n"
                                        "50:application/x-mydoc:*.mydoc\n"
                                        "50:image/x-star:*.st*r\n");
    test::writeFile(system + "/aliases", "application/x-old-zip application/zip\n");
    test::writeFile(system + "/subclasses", "application/x-mydoc application/zip\n");
    test::writeFile(user + "/globs2", "50:application/x-user:*.same\n");

    const sys::TypeRegistry registry({user, system});
    EXPECT_EQ(registry.typeForExtension("same"), "application/x-user") << "the user's folder wins a tie";
    EXPECT_EQ(registry.typeForExtension("PICK"), "application/x-high");
    EXPECT_EQ(registry.typeForExtension("c"), "text/x-csrc");
    EXPECT_FALSE(registry.typeForExtension("star"));
    EXPECT_FALSE(registry.typeForExtension(""));

    EXPECT_TRUE(registry.conforms("application/x-old-zip", TypeFamily::archive));
    EXPECT_TRUE(registry.conforms("application/x-mydoc", TypeFamily::archive));
    EXPECT_TRUE(registry.conforms("text/x-csrc", TypeFamily::text)) << "every text type is plain text";
    EXPECT_FALSE(registry.conforms("text/x-csrc", TypeFamily::image));
}

TEST(TypeRegistry, TheDesktopDatabaseGivesTheStandardFamilies) {
    const auto& registry = sys::TypeRegistry::shared();
    struct Case {
        const char* ext;
        TypeFamily family;
        bool expected;
    };
    const Case cases[] = {
        {"mp4", TypeFamily::video, true},
        {"mkv", TypeFamily::video, true},
        {"jpg", TypeFamily::image, true},
        {"mp3", TypeFamily::audio, true},
        {"pdf", TypeFamily::pdf, true},
        {"txt", TypeFamily::text, true},
        {"docx", TypeFamily::compositeContent, true},
        {"docx", TypeFamily::archive, false},
        {"xlsx", TypeFamily::spreadsheet, true},
        {"pptx", TypeFamily::presentation, true},
        {"zip", TypeFamily::archive, true},
        {"rtf", TypeFamily::rtf, true},
    };
    for (const auto& c : cases) {
        const auto type = registry.typeForExtension(c.ext);
        ASSERT_TRUE(type) << c.ext;
        EXPECT_EQ(registry.conforms(*type, c.family), c.expected) << c.ext << " as " << *type;
    }
}
