#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace lumaro::sys {

// The UUID of the file system that holds `path` (links followed), upper-case, in the 8-4-4-4-12 form
// when it has 16 bytes. Asked of the file system itself where the kernel can (FS_IOC_GETFSUUID), else
// found through the mount table and the links in /dev/disk/by-uuid. Nothing for a path that cannot be
// examined or a file system without a UUID (or with the all-zero one, which names no volume).
[[nodiscard]] std::optional<std::string> volumeUUID(const std::string& path);

// The mount source (a device path such as "/dev/sda2") of the file system with device number `device`,
// read from the text of /proc/self/mountinfo.
[[nodiscard]] std::optional<std::string> mountSource(std::string_view mountinfo, std::uint64_t device);

// The name of the link in `folder` (a by-uuid folder) that leads to a block device numbered one of
// `devices`, upper-case.
[[nodiscard]] std::optional<std::string> uuidLinkTo(const std::string& folder,
                                                    const std::set<std::uint64_t>& devices);

} // namespace lumaro::sys
