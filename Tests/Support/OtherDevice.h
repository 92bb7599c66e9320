#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumaro::test {

// A fresh folder in /dev/shm, removed with everything in it at the end: on most machines another
// device than the test area, for moves that have to copy. Canonical path.
class OtherDeviceDir final {
public:
    OtherDeviceDir();
    ~OtherDeviceDir();
    OtherDeviceDir(const OtherDeviceDir&) = delete;
    OtherDeviceDir& operator=(const OtherDeviceDir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string operator/(std::string_view relative) const;

    // Why no such folder can stand for another device here (no /dev/shm, or it lies on the same
    // device as the test area), or nothing when it can.
    [[nodiscard]] static std::optional<std::string> unavailable();

private:
    std::string path_;
};

} // namespace lumaro::test
