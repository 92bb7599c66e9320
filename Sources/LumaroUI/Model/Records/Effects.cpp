/*
 * Supplies placeholder callbacks that need no desktop.
 */
#include "LumaroUI/Model/Records/Effects.h"

namespace lumaro {

Effects Effects::none() {
    Effects effects;
    // Answers before chooseFolder returns, so the caller's `done` runs inside its own call.
    effects.chooseFolder = [](const std::string&, const std::optional<std::string>&, const std::string&,
                              const Chosen& done) { done(std::nullopt); };
    effects.reveal = [](const std::string&) {};
    effects.open = [](const std::string&) {};
    effects.frontmostAppName = [] { return std::optional<std::string>(); };
    effects.setLaunchAtLogin = [](bool) { return false; };
    effects.launchAtLogin = [] { return false; };
    // Members not set above keep the inert defaults of their initializers.
    return effects;
}

} // namespace lumaro
