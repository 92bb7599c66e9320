/*
 * Puts single events to a WatchScope and checks which ones it lets through. A file directly in a
 * watched folder passes, elsewhere only the rename of a known name does, and the history and
 * rescan notices pass whatever their path.
 */
#include "LumaroCore/Watching/WatchScope.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <unistd.h>

using namespace lumaro;

TEST(WatchScope, AcceptsEventsInWatchedFoldersRenamesOfKnownNamesAndNotices) {
    test::TempDir dir;
    const std::string watched = dir.mkdirs("Downloads");
    const std::string other = dir.mkdirs("Documents");
    // The folder is given through a link; the scope holds, and compares, its canonical form.
    ASSERT_EQ(::symlink(watched.c_str(), (dir / "link").c_str()), 0);
    WatchScope scope;
    // Nothing is watched yet, so even a new file is refused.
    EXPECT_FALSE(scope.accepts({.path = watched + "/a.pdf", .created = true}));
    scope.setWatched({dir / "link"});
    scope.setKnownNames({"known.pdf"});

    // The refused cases each miss one condition: an unknown name, no rename, a subfolder, the
    // link's path instead of the canonical one, or a bare name without a folder.
    const struct {
        FileEvent event;
        bool accepted;
    } cases[] = {
        {{.path = watched + "/a.pdf"}, true},
        {{.path = watched + "/known.pdf", .renamed = true}, true},
        {{.path = other + "/a.pdf", .renamed = true}, false},
        {{.path = other + "/known.pdf", .renamed = true}, true},
        {{.path = other + "/known.pdf", .created = true}, false},
        {{.path = watched + "/sub/a.pdf", .created = true}, false},
        {{.path = dir / "link/a.pdf", .created = true},
         false}, // the folder as reported, never resolved again
        {{.path = "known.pdf", .renamed = true}, false},
        {{.path = {}, .historyDone = true}, true},
        {{.path = "/", .rescan = true}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scope.accepts(c.event), c.accepted) << c.event.path;
    EXPECT_EQ(scope.watchedFolders(), std::vector<std::string>{watched});

    // The new set replaces the old one, so the rename accepted above is now refused.
    scope.setKnownNames({});
    EXPECT_FALSE(scope.accepts({.path = other + "/known.pdf", .renamed = true}));
}
