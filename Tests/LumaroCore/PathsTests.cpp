/*
 * Pins down how paths are resolved, split and compared. The canonical tests build real folders and
 * a symbolic link in a temporary directory, since the result depends on what exists on disk. One
 * of them also swaps in a counting realpath to bound the number of system calls. The remaining
 * tests work on path text alone, apart from the home folder, which comes from an environment
 * variable.
 */
#include "LumaroCore/Facts/Paths.h"
#include "Platform/System/Sys.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;

TEST(Paths, CanonicalResolvesLinksAndKeepsMissingComponentsAsWritten) {
    test::TempDir dir;
    const auto real = dir.mkdirs("real/inner");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);

    EXPECT_EQ(Paths::canonical(dir / "link/inner"), real);
    EXPECT_EQ(Paths::canonical(dir / "link/inner/"), real);
    // Only the part that exists can be resolved; the missing rest is appended to the resolved
    // folder as it was written.
    EXPECT_EQ(Paths::canonical(dir / "link/missing/deeper"), dir / "real/missing/deeper");
    EXPECT_EQ(Paths::canonical(dir / "link/./inner/../inner"), real);
    EXPECT_EQ(Paths::canonical("/"), "/");
    EXPECT_EQ(Paths::canonical("no-such-relative-name-xyz"), "no-such-relative-name-xyz");
    EXPECT_EQ(Paths::canonical("/no-such-root-xyz/a/b"), "/no-such-root-xyz/a/b");
    EXPECT_EQ(Paths::canonical("no-such-relative-xyz/a//b/"), "no-such-relative-xyz/a/b");
    const auto file = dir.write("real/file.txt");
    // A regular file can have nothing below it, so the components after it are treated like
    // missing ones.
    EXPECT_EQ(Paths::canonical(dir / "link/file.txt/below/deeper"), file + "/below/deeper");
}

TEST(Paths, CanonicalOfADeepMissingPathAsksTheFileSystemAFewTimesNotOncePerLevel) {
    test::TempDir dir;
    const auto real = dir.mkdirs("real/a/b");
    ASSERT_EQ(::symlink((dir / "real").c_str(), (dir / "link").c_str()), 0);
    std::string missing;
    for (int level = 0; level < 1000; ++level)
        missing += "/m";

    // Declared before the scoped replacement that refers to it, so the counter outlives the
    // lambda. The lambda forwards to the system's own realpath, which keeps the answers real.
    int calls = 0;
    sys::ScopedCalls scoped;
    scoped->realpath = [&calls](const char* path) {
        ++calls;
        return sys::systemCalls().realpath(path);
    };
    EXPECT_EQ(Paths::canonical(dir / "link/a/b" + missing), real + missing);
    // One call per level would take about a thousand. Halving the range takes about ten, so 16
    // leaves a little room without letting a linear walk pass.
    EXPECT_LE(calls, 16);
}

TEST(Paths, ComponentsExtensionsAndContainment) {
    EXPECT_EQ(Paths::lastComponent("/a/b.txt"), "b.txt");
    EXPECT_EQ(Paths::lastComponent("/a/b/"), "b");
    EXPECT_EQ(Paths::lastComponent("/"), "/");
    EXPECT_EQ(Paths::parent("/a/b"), "/a");
    EXPECT_EQ(Paths::parent("/a"), "/");
    EXPECT_EQ(Paths::parent("a"), "");
    EXPECT_EQ(Paths::appending("/", "x"), "/x");
    EXPECT_EQ(Paths::appending("/a/", "x"), "/a/x");

    // Only a dot inside the last component counts, and neither a leading nor a final dot starts an
    // extension. The case is kept, so callers that compare extensions must fold it themselves.
    const std::pair<const char*, const char*> extensions[] = {
        {"a.tar.gz", "gz"}, {"Photo.JPG", "JPG"}, {"README", ""},
        {".bashrc", ""},    {"name.", ""},        {"/x.y/z", ""},
    };
    for (const auto& [name, ext] : extensions)
        EXPECT_EQ(Paths::extension(name), ext) << name;
    EXPECT_EQ(Paths::stem("a.tar.gz"), "a.tar");
    EXPECT_EQ(Paths::stem("README"), "README");

    EXPECT_TRUE(Paths::isSameOrInside("/a/b", "/a/b"));
    EXPECT_TRUE(Paths::isSameOrInside("/a/b/c", "/a/b/"));
    // Containment goes by whole components: "/a/bc" shares the text "/a/b" but is a sibling of it.
    EXPECT_FALSE(Paths::isSameOrInside("/a/bc", "/a/b"));
    EXPECT_FALSE(Paths::isInside("/a/b", "/a/b"));
    EXPECT_TRUE(Paths::isInside("/a", "/"));
}

// The trailing slash of the override is removed, so paths can be appended to the home folder
// without doubling it.
TEST(Paths, HomePrefersTheOverride) {
    test::ScopedEnv override("LUMARO_HOME", "/srv/demo-home/");
    EXPECT_EQ(Paths::home(), "/srv/demo-home");
}
