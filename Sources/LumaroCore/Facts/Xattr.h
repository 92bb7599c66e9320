#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The extended attributes we read from downloaded and captured files.
namespace lumaro::Xattr {

// Where browsers and download tools record a download: the file's URL and the page it came from.
inline constexpr const char* originURL = "user.xdg.origin.url";
inline constexpr const char* referrerURL = "user.xdg.referrer.url";
// The same facts as another system records them (an array of strings, URL first), kept on files
// copied from there.
inline constexpr const char* whereFromsList = "user.com.apple.metadata:kMDItemWhereFroms";
// Set by that system's screen capture (a boolean property list).
inline constexpr const char* screenCapture = "user.com.apple.metadata:kMDItemIsScreenCapture";

// Each reads the attributes of an open file, so that every answer is about the same file.

// Which attributes an open file holds, listed in one call so that most files, which hold none of
// ours, cost no reads. When the names cannot be listed, every attribute counts as held and is tried.
class Held {
public:
    explicit Held(int fd);
    [[nodiscard]] static Held all() { return Held(); }
    [[nodiscard]] bool has(const char* name) const;

private:
    Held() = default;
    std::optional<std::string> names_; // NUL-ended names; nothing when unknown
};

// The attribute's bytes, or nothing when it is missing, empty or unreadable.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> data(int fd, const char* name);

// Download sources, URL first then page; empty when none can be read.
[[nodiscard]] std::vector<std::string> whereFroms(int fd, const Held& held = Held::all());

// False without the attribute; its boolean when it holds one; true when it holds anything else.
[[nodiscard]] bool isScreenCapture(int fd, const Held& held = Held::all());

} // namespace lumaro::Xattr
