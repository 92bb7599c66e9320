#include "Support/ModelKit/EffectsRecorder.h"

namespace lumaro::test {

namespace {

std::optional<std::string> next(std::deque<std::optional<std::string>>& script) {
    if (script.empty()) return std::nullopt;
    auto answer = std::move(script.front());
    script.pop_front();
    return answer;
}

} // namespace

Effects EffectsRecorder::effects() {
    Effects e;
    e.chooseFolder = [this](const std::string& message, const std::optional<std::string>& start) {
        calls.push_back("chooseFolder " + message + (start ? " @ " + *start : ""));
        return next(chosenFolders);
    };
    e.reveal = [this](const std::string& path) { calls.push_back("reveal " + path); };
    e.open = [this](const std::string& target) { calls.push_back("open " + target); };
    e.frontmostAppName = [this] {
        calls.emplace_back("frontmostAppName");
        return frontApp;
    };
    e.setLaunchAtLogin = [this](bool enabled) {
        calls.push_back(std::string("setLaunchAtLogin ") + (enabled ? "on" : "off"));
        launchesAtLogin = enabled;
        return launchesAtLogin;
    };
    e.launchAtLogin = [this] { return launchesAtLogin; };
    e.copyToClipboard = [this](const std::string& text) {
        calls.emplace_back("copyToClipboard");
        clipboard.push_back(text);
    };
    e.preview = [this](const std::optional<std::string>& path) {
        calls.push_back("preview " + path.value_or("(close)"));
        previewing = path.has_value();
    };
    e.isPreviewing = [this] { return previewing; };
    e.chooseSaveFile = [this](const std::string& title, const std::string& name) {
        calls.push_back("chooseSaveFile " + title + " " + name);
        return next(savedFiles);
    };
    e.chooseFile = [this](const std::string& message) {
        calls.push_back("chooseFile " + message);
        return next(openedFiles);
    };
    return e;
}

} // namespace lumaro::test
