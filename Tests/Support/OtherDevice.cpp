/*
 * Makes a uniquely named folder under /dev/shm and deletes it on destruction, while a separate
 * check compares device numbers to tell whether moves there would cross devices.
 */
#include "Support/OtherDevice.h"

#include "Support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace lumaro::test {
namespace {
constexpr const char* kRoot = "/dev/shm";
}

OtherDeviceDir::OtherDeviceDir() {
    std::string pattern = std::string(kRoot) + "/lumaro-test-XXXXXX";
    // mkdtemp replaces the six X's in the string's own buffer, so pattern names the created folder
    // afterwards.
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under /dev/shm");
    path_ = fs::canonical(pattern).string();
}

OtherDeviceDir::~OtherDeviceDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string OtherDeviceDir::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::optional<std::string> OtherDeviceDir::unavailable() {
    struct stat shm {};
    struct stat area {};
    // The test area has to exist before stat can read its device number.
    makeFolders(testRoot());
    if (::stat(kRoot, &shm) != 0 || !S_ISDIR(shm.st_mode)) return "there is no /dev/shm to copy to";
    if (::stat(testRoot().c_str(), &area) != 0) return "the test area cannot be examined";
    if (shm.st_dev == area.st_dev) return "/dev/shm lies on the same device as the test area";
    return std::nullopt;
}

} // namespace lumaro::test
