#pragma once

#include "LumaroUI/Model/Records/Effects.h"

#include <deque>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

// Effects that write down every call ("chooseFolder Move “a.pdf” to…", "reveal /path") and answer
// from scripts the test fills; an empty script answers nothing (a cancelled dialog, no front app).
class EffectsRecorder final {
public:
    [[nodiscard]] Effects effects();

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
