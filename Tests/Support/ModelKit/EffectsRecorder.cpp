/*
 * Builds a set of callbacks that log into the recorder and answer from its public fields, so a
 * test can script user choices beforehand and inspect the calls afterwards. The three choosers
 * share one answering path, which either calls back immediately or parks the callback. The
 * callbacks point back to the recorder, which must therefore outlive them.
 */
#include "Support/ModelKit/EffectsRecorder.h"

namespace lumaro::test {

namespace {

// Each answer is used once. A scripted nullopt and an exhausted script look the same to the
// caller.
std::optional<std::string> next(std::deque<std::optional<std::string>>& script) {
    if (script.empty()) return std::nullopt;
    auto answer = std::move(script.front());
    script.pop_front();
    return answer;
}

} // namespace

Effects EffectsRecorder::effects() {
    // A local lambda, so the choosers capture it by copy. Holding a choice leaves the script
    // untouched.
    const auto answer = [this](std::deque<std::optional<std::string>>& script, const Effects::Chosen& done) {
        if (holdChoices) {
            heldChoices.push_back(done);
        } else {
            done(next(script));
        }
    };
    Effects e;
    e.chooseFolder = [this, answer](const std::string& message, const std::optional<std::string>& start,
                                    const std::string& accept, const Effects::Chosen& done) {
        calls.push_back("chooseFolder " + message + (start ? " @ " + *start : "") + " [" + accept + "]");
        answer(chosenFolders, done);
    };
    e.reveal = [this](const std::string& path) { calls.push_back("reveal " + path); };
    e.open = [this](const std::string& target) { calls.push_back("open " + target); };
    // Unlike the choosers' scripts, this answer is not used up and repeats until the test changes
    // it.
    e.frontmostAppName = [this] {
        calls.emplace_back("frontmostAppName");
        return frontApp;
    };
    e.setLaunchAtLogin = [this](bool enabled) {
        calls.push_back(std::string("setLaunchAtLogin ") + (enabled ? "on" : "off"));
        launchesAtLogin = enabled;
        return launchesAtLogin;
    };
    // This query, like isPreviewing, leaves no entry in `calls`.
    e.launchAtLogin = [this] { return launchesAtLogin; };
    // The text goes to `clipboard` alone; the call log notes only that a copy happened.
    e.copyToClipboard = [this](const std::string& text) {
        calls.emplace_back("copyToClipboard");
        clipboard.push_back(text);
    };
    e.preview = [this](const std::optional<std::string>& path) {
        calls.push_back("preview " + path.value_or("(close)"));
        previewing = path.has_value();
    };
    e.isPreviewing = [this] { return previewing; };
    e.chooseSaveFile = [this, answer](const std::string& title, const std::string& name,
                                      const Effects::Chosen& done) {
        calls.push_back("chooseSaveFile " + title + " " + name);
        answer(savedFiles, done);
    };
    e.chooseFile = [this, answer](const std::string& message, const std::string& accept,
                                  const Effects::Chosen& done) {
        calls.push_back("chooseFile " + message + " [" + accept + "]");
        answer(openedFiles, done);
    };
    return e;
}

} // namespace lumaro::test
