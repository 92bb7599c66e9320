#include "LumaroUI/Model/KnownFiles.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

FileFacts facts(const std::string& path, std::uint64_t id) {
    FileFacts f;
    f.path = path;
    f.fileID = id;
    return f;
}

// The scope lets through renames of the names of known files: it follows them as files come, go and
// are renamed, and a name two files share stays while either is known.
TEST(KnownFiles, TheScopeFollowsTheNamesOfTheKnownFiles) {
    WatchScope scope;
    KnownFiles known;
    const auto accepted = [&](const std::string& name) {
        return scope.accepts({.path = "/elsewhere/" + name, .renamed = true});
    };
    known[1] = facts("/d/a.pdf", 1);
    known.emplace(2, facts("/e/a.pdf", 2));
    known[3] = facts("/d/b.pdf", 3);
    known.syncNames(scope);
    EXPECT_TRUE(accepted("a.pdf"));
    EXPECT_TRUE(accepted("b.pdf"));

    known.erase(1);
    known.find(3)->second.path = "/d/c.pdf";
    known.syncNames(scope);
    EXPECT_TRUE(accepted("a.pdf"));
    EXPECT_FALSE(accepted("b.pdf"));
    EXPECT_TRUE(accepted("c.pdf"));

    known.erase(known.find(2));
    known[3] = facts("/d/c.pdf", 3); // the same again changes nothing
    known.syncNames(scope);
    EXPECT_FALSE(accepted("a.pdf"));
    EXPECT_TRUE(accepted("c.pdf"));
}

} // namespace
} // namespace lumaro
