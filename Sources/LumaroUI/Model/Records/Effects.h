#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumaro {

// The desktop as the model and the views reach it: dialogs, the file manager, the clipboard, the
// preview and opening at login. Every callback runs on the main thread. The choosers return at once,
// without an event loop of their own, and answer through `done` once the person has: by then anything
// may have changed. Paths and addresses are byte strings.
struct Effects {
    // The chosen path, or nothing when the person cancelled.
    using Chosen = std::function<void(std::optional<std::string> path)>;

    // message, start folder, the label of the button that accepts → the chosen folder
    std::function<void(const std::string& message, const std::optional<std::string>& start,
                       const std::string& accept, Chosen done)>
        chooseFolder;
    std::function<void(const std::string& path)> reveal;
    // A file path, or an address with its scheme.
    std::function<void(const std::string& target)> open;
    std::function<std::optional<std::string>()> frontmostAppName;
    // The wanted state → the state that resulted.
    std::function<bool(bool enabled)> setLaunchAtLogin;
    std::function<bool()> launchAtLogin;
    std::function<void(const std::string& text)> copyToClipboard = [](const std::string&) {};
    // A path shows that file; nothing closes the preview.
    std::function<void(const std::optional<std::string>& path)> preview =
        [](const std::optional<std::string>&) {};
    std::function<bool()> isPreviewing = [] { return false; };
    // title, suggested file name → where to save
    std::function<void(const std::string& title, const std::string& suggestedName, Chosen done)>
        chooseSaveFile =
            [](const std::string&, const std::string&, const Chosen& done) { done(std::nullopt); };
    // message, the label of the button that accepts → the chosen file
    std::function<void(const std::string& message, const std::string& accept, Chosen done)> chooseFile =
        [](const std::string&, const std::string&, const Chosen& done) { done(std::nullopt); };

    // Effects that do nothing and answer nothing or false: the model starts with these.
    [[nodiscard]] static Effects none();
};

} // namespace lumaro
