// The checkout, and with it every test folder, may lie anywhere: in a folder the destination rules
// count as the system's (/tmp, /var) or as a list of drives (/mnt, /media). For these tests the rules
// know neither as such, so the tests' own folders are judged like the user's.

#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Rules/Destinations.h"
#include "Support/TempDir.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

class TestFoldersAreTheUsers final : public ::testing::Environment {
public:
    void SetUp() override {
        using lumaro::Paths::isSameOrInside;
        auto layout = lumaro::Destinations::Layout::standard();
        const std::string root = lumaro::Paths::canonical(lumaro::test::testRoot());
        std::erase_if(layout.systemPrefixes,
                      [&](const std::string& prefix) { return isSameOrInside(root, prefix); });
        std::erase_if(layout.driveLists, [&](const std::string& list) { return isSameOrInside(root, list); });
        scoped_ = std::make_unique<lumaro::Destinations::ScopedLayout>(std::move(layout));
    }
    void TearDown() override { scoped_.reset(); }

private:
    std::unique_ptr<lumaro::Destinations::ScopedLayout> scoped_;
};

[[maybe_unused]] const auto* const registered =
    ::testing::AddGlobalTestEnvironment(new TestFoldersAreTheUsers);

} // namespace
