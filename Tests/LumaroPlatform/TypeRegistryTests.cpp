/*
 * Feeds small hand-written MIME folders, and then the desktop's own database, to the type registry
 * and checks the answers. An extension is first turned into a type name through the glob lines,
 * and that name is then tested against a family by following aliases and parent types. The
 * hand-written folders are complete before a registry is built from them, and the temporary
 * directory outlives it. The shared registry reads what the machine has installed, so its test
 * depends on that database being there.
 */
#include "Platform/System/TypeRegistry.h"
#include "Support/TempDir.h"

#include <chrono>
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

    // The order of this list ranks the folders. Three globs for "same" have weight 50, so weight
    // can't decide between them and the first folder, the user's, has to.
    const sys::TypeRegistry registry({user, system});
    EXPECT_EQ(registry.typeForExtension("same"), "application/x-user") << "the user's folder wins a tie";
    // Weight 60 wins over 40 although the lighter line is read first, and the upper-case extension
    // still meets the lower-case pattern.
    EXPECT_EQ(registry.typeForExtension("PICK"), "application/x-high");
    // The pattern *.C is marked cs, case sensitive, so a small c must pass it by and land on *.c.
    EXPECT_EQ(registry.typeForExtension("c"), "text/x-csrc");
    // As a glob, *.st*r would match a name ending in .star, but a pattern with a wildcard inside
    // the extension gives no extension to look up.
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
    // A docx is listed twice on purpose: its file format is a zip package, yet it must count as
    // composite content and not as an archive.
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
        // Stops the test on a missing type, since the next line dereferences it.
        ASSERT_TRUE(type) << c.ext;
        EXPECT_EQ(registry.conforms(*type, c.family), c.expected) << c.ext << " as " << *type;
    }
}

// Each type's ancestry is worked out once: a long hand-made chain of subclasses, every link with its
// own extension, builds in moments instead of a walk of the whole chain per type and family.
TEST(TypeRegistry, ADeepChainOfSubclassesBuildsQuicklyAndEveryLinkKnowsItsFamily) {
    test::TempDir dir;
    const auto folder = dir.mkdirs("deep/mime");
    constexpr int depth = 4000;
    std::string globs, subclasses;
    for (int i = 1; i <= depth; ++i) {
        globs += "50:application/x-link" + std::to_string(i) + ":*.l" + std::to_string(i) + "\n";
        subclasses +=
            "application/x-link" + std::to_string(i) + " application/x-link" + std::to_string(i - 1) + "\n";
    }
    subclasses += "application/x-link0 image/x-root\n";
    // Closes the chain into a ring: link1, link0, x-root, link4000 and down to link1 again. A walk
    // that did not notice types it had met would not end.
    subclasses += "image/x-root application/x-link" + std::to_string(depth) + "\n"; // and round again
    test::writeFile(folder + "/globs2", globs);
    test::writeFile(folder + "/subclasses", subclasses);

    // The clock starts after the files are written, so the limit covers the building of the
    // registry alone.
    const auto start = std::chrono::steady_clock::now();
    const sys::TypeRegistry registry({folder});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    for (const int i : {1, depth / 2, depth}) {
        const std::string type = "application/x-link" + std::to_string(i);
        EXPECT_EQ(registry.typeForExtension("l" + std::to_string(i)), type);
        EXPECT_TRUE(registry.conforms(type, TypeFamily::image)) << i;
        EXPECT_FALSE(registry.conforms(type, TypeFamily::text)) << i;
    }
    // From link2 the ring passes the 4000 numbered links, link0 and x-root once, itself included:
    // 4000 + 2 = 4002.
    EXPECT_EQ(registry.lineage("application/x-link2").size(), std::size_t(depth + 2));
}
