/*
 * Builds a model on the kit's temporary home with one .pdf route ahead of the fresh state's own,
 * then feeds it real files while virtual time stands in for waiting.
 */
#include "Support/ModelKit/RoadFixture.h"

#include "Platform/System/FileStat.h"

#include <chrono>
#include <filesystem>

namespace lumaro::test {

using namespace std::chrono_literals;

std::uint64_t fileNumber(const std::string& path) {
    return sys::statPath(path, false)->fileID;
}

RoadFixture::RoadFixture(std::int64_t pdfUses) {
    LumaroState state = LumaroState::fresh(kit.home.path());
    state.welcomed = true;
    finance = kit.home / "Documents/Finance";
    std::filesystem::create_directories(finance);
    Route route = extRoute("pdf", finance);
    route.uses = pdfUses;
    pdfRoute = route.id;
    state.routes.insert(state.routes.begin(), route);
    model = &kit.build(ModelOptions().given(state));
}

std::uint64_t RoadFixture::arrive(const std::string& name, std::string_view contents) {
    const std::string path = land(kit.home, "Downloads/" + name, contents);
    const std::uint64_t id = fileNumber(path);
    AppModelTestAccess::settle(*model, path);
    // Virtual timers run only inside advance, so whatever settle scheduled up to 2.7 s ahead runs
    // before the number is returned.
    kit.time.advance(2700ms);
    return id;
}

} // namespace lumaro::test
