#pragma once

#include "Platform/System/FileStat.h"

#include <optional>
#include <string>
#include <vector>

// Which mounted file system a path lies on: what decides between a rename and a copy, and which
// Trash a file goes to.
namespace lumaro::Volumes {

// What `path` is (links followed), or while nothing is there, its nearest existing ancestor. Nothing
// when not even the top can be examined.
[[nodiscard]] std::optional<sys::FileStat> nearestExisting(const std::string& path);

// Two files on one mount of one file system, so that a rename between them can work: same device
// and, where the kernel tells, the same mount (a bind mount of the same file system is another).
[[nodiscard]] bool sameMount(const sys::FileStat& a, const sys::FileStat& b);

// The top folder of the mount holding the existing folder `folder` (canonical).
[[nodiscard]] std::string mountTop(const std::string& folder);

// Something is mounted on `path`: it exists and lies on another mount than its parent.
[[nodiscard]] bool isMountPoint(const std::string& path);

// The drive that a path below one of `driveLists` (the folders drives are mounted one level below)
// would lie on, when that drive is not mounted now: nothing there, or only the folder it would be
// mounted on. Nothing for any other path.
[[nodiscard]] std::optional<std::string> unmountedVolume(const std::string& path,
                                                         std::vector<std::string> driveLists);

} // namespace lumaro::Volumes
