#pragma once

#include <optional>
#include <string>

namespace lumaro::desktop {

// The folder of the user's configuration: $LUMARO_HOME/.config when LUMARO_HOME is set (and not
// empty), else $XDG_CONFIG_HOME when it is an absolute path, else ~/.config. The caller reads the
// environment and passes what it found.
[[nodiscard]] std::string configHome(const std::optional<std::string>& lumaroHome,
                                     const std::optional<std::string>& xdgConfigHome,
                                     const std::string& home);

// Open at login: a desktop entry in the autostart folder of the user's configuration, which every
// freedesktop session starts at login.
class Autostart final {
public:
    explicit Autostart(std::string configHome);

    // <config home>/autostart/lumaro.desktop
    [[nodiscard]] const std::string& entryPath() const { return entryPath_; }

    // Whether the entry exists and the session will start it (the user can switch it off in the
    // session's own settings, which mark it hidden or disabled).
    [[nodiscard]] bool isEnabled() const;

    struct Outcome {
        bool enabled = false;               // whether open at login is on now
        std::optional<std::string> failure; // why the change did not happen
    };
    // Writes the entry naming `program`, in full, or removes it. The entry is written to a private
    // temporary file and renamed into place, so a session never starts half an entry.
    [[nodiscard]] Outcome setEnabled(bool on, const std::string& program) const;

    // The entry's text for `program`; nothing when the path cannot be written into one (not UTF-8,
    // or holding a control character).
    [[nodiscard]] static std::optional<std::string> entryText(const std::string& program);

private:
    std::string folder_;
    std::string entryPath_;
};

} // namespace lumaro::desktop
