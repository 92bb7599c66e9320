#pragma once

#include <string_view>

// Texts whose first wording sent the user to another desktop's programs, in the form a Linux user can
// act on. Every such text lives here, so that all of them can be found and reviewed together.
// "{name}" stands for a file's or folder's name.
namespace lumaro::LinuxWording {

inline constexpr std::string_view lockedFile =
    "“{name}” is locked. Remove its immutable attribute to move it.";

inline constexpr std::string_view notPermitted =
    "The system didn't let Lumaro use “{name}”. Check its permissions in your file manager.";

inline constexpr std::string_view ignoreMatchesEverything =
    "That would ignore every file. To stop sorting for a while, use Pause in the tray menu.";

} // namespace lumaro::LinuxWording
