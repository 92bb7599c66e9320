#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/FileKind.h"
#include "Platform/System/FileStat.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

namespace lumaro {

// One file as read from disk when it arrived. Its identity everywhere is `fileID`.
struct FileFacts {
    std::string path;
    std::uint64_t fileID = 0;
    std::int64_t size = 0;
    FileKind kind = FileKind::other;
    std::vector<std::string> whereFrom; // download URL first, then the page it came from
    Date arrivedAt{};

    bool operator==(const FileFacts&) const = default;

    [[nodiscard]] std::string name() const;
    [[nodiscard]] std::string ext() const; // lower-cased, empty when none
    [[nodiscard]] std::string stem() const;
    // The site the file came from (the page first, then the URL), as a registrable domain.
    [[nodiscard]] std::optional<std::string> sourceHost() const;

    // The facts of a regular file at `path` (a link is not followed), or nothing for a folder, a link,
    // a device, a missing path or a placeholder whose data is elsewhere. Reads no contents.
    [[nodiscard]] static std::optional<FileFacts> read(const std::string& path, Date now);
    // The same for `name` inside the folder open as `folder` (AT_FDCWD: `name` is the path), `path`
    // being the whole path. `look` receives the look at the name the checks begin with (nothing when
    // nothing is there): a caller watching the file's size and date takes it as one of its readings.
    [[nodiscard]] static std::optional<FileFacts> read(int folder, const std::string& name,
                                                       const std::string& path, Date now,
                                                       std::optional<sys::FileStat>& look);
};

// Whether a file's data lives elsewhere (a cloud placeholder). Linux file systems have none.
[[nodiscard]] bool isDataless(const std::string& path);

void to_json(nlohmann::json& j, const FileFacts& facts);
void from_json(const nlohmann::json& j, FileFacts& facts); // all six keys required

} // namespace lumaro
