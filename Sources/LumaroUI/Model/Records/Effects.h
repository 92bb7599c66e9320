#pragma once

#include <functional>
#include <optional>
#include <string>

namespace lumaro {

// The desktop as the model and the views reach it: dialogs, the file manager, the clipboard, the
// preview and opening at login. Every callback runs on the main thread and returns when the user has
// answered. Paths and addresses are byte strings.
struct Effects {
    // message, start folder → the chosen folder
    std::function<std::optional<std::string>(const std::string& message,
                                             const std::optional<std::string>& start)>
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
    std::function<std::optional<std::string>(const std::string& title, const std::string& suggestedName)>
        chooseSaveFile = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
    std::function<std::optional<std::string>(const std::string& message)> chooseFile =
        [](const std::string&) { return std::optional<std::string>(); };

    // Effects that do nothing and answer nothing or false: the model starts with these.
    [[nodiscard]] static Effects none();
};

} // namespace lumaro
