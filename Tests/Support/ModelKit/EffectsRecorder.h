#pragma once

#include "LumaroUI/Model/Records/Effects.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

// Effects that write down every call ("chooseFolder Move “a.pdf” to… @ /start [Move Here]", "reveal
// /path") and answer from scripts the test fills; an empty script answers nothing (a cancelled dialog,
// no front app). A chooser answers at once, unless `holdChoices` keeps its answer for the test to give.
class EffectsRecorder final {
public:
    [[nodiscard]] Effects effects();

    bool holdChoices = false;
    std::vector<Effects::Chosen> heldChoices;

    std::vector<std::string> calls;
    std::deque<std::optional<std::string>> chosenFolders;
    std::deque<std::optional<std::string>> savedFiles;
    std::deque<std::optional<std::string>> openedFiles;
    std::optional<std::string> frontApp;
    bool launchesAtLogin = false;
    bool previewing = false;
    std::vector<std::string> clipboard;
};

} // namespace lumaro::test
