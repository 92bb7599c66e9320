#include "LumaroCore/Facts/Xattr.h"

#include "Platform/System/ExtendedAttributes.h"
#include "Platform/System/PropertyList.h"

namespace lumaro::Xattr {
namespace {

std::optional<std::string> text(int fd, const char* name) {
    auto bytes = data(fd, name);
    if (!bytes) return std::nullopt;
    std::string value(bytes->begin(), bytes->end());
    // Some tools store the terminating NUL with the text.
    while (!value.empty() && value.back() == '\0')
        value.pop_back();
    if (value.empty()) return std::nullopt;
    return value;
}

} // namespace

std::optional<std::vector<std::uint8_t>> data(int fd, const char* name) {
    return sys::readXattr(fd, name);
}

std::vector<std::string> whereFroms(int fd) {
    std::vector<std::string> sources;
    if (auto url = text(fd, originURL)) sources.push_back(std::move(*url));
    if (auto page = text(fd, referrerURL)) sources.push_back(std::move(*page));
    if (!sources.empty()) return sources;
    if (auto bytes = data(fd, whereFromsList)) {
        if (auto list = sys::PropertyList::stringArray(*bytes)) return std::move(*list);
    }
    return {};
}

bool isScreenCapture(int fd) {
    const auto bytes = data(fd, screenCapture);
    if (!bytes) return false;
    return sys::PropertyList::boolean(*bytes).value_or(true);
}

} // namespace lumaro::Xattr
