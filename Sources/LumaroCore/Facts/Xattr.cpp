/*
 * Reads download sources and the screen capture mark from an open file's attributes. The names are
 * listed once in `Held`, and the readers ask it before they fetch a value, so one `Held` can serve
 * several questions about the same descriptor.
 */
#include "LumaroCore/Facts/Xattr.h"

#include "Platform/System/ExtendedAttributes.h"
#include "Platform/System/PropertyList.h"

#include <string_view>

namespace lumaro::Xattr {
namespace {

std::optional<std::string> text(int fd, const Held& held, const char* name) {
    // Names known to be absent cost no read; with an unknown list this lets the read itself
    // decide.
    if (!held.has(name)) return std::nullopt;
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

Held::Held(int fd) : names_(sys::listXattrNames(fd)) {}

bool Held::has(const char* name) const {
    if (!names_) return true;
    const std::string_view wanted(name);
    // Walks the NUL-separated names and compares whole ones, so a longer name that merely starts
    // with the wanted one is no match. A last name without its NUL is still compared.
    for (std::string_view rest(*names_); !rest.empty();) {
        const size_t end = rest.find('\0');
        if (rest.substr(0, end) == wanted) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}

std::optional<std::vector<std::uint8_t>> data(int fd, const char* name) {
    return sys::readXattr(fd, name);
}

std::vector<std::string> whereFroms(int fd, const Held& held) {
    std::vector<std::string> sources;
    if (auto url = text(fd, held, originURL)) sources.push_back(std::move(*url));
    if (auto page = text(fd, held, referrerURL)) sources.push_back(std::move(*page));
    // The list is only a fallback: one readable URL or page above is enough to leave it unread.
    if (!sources.empty() || !held.has(whereFromsList)) return sources;
    if (auto bytes = data(fd, whereFromsList)) {
        if (auto list = sys::PropertyList::stringArray(*bytes)) return std::move(*list);
    }
    return {};
}

bool isScreenCapture(int fd, const Held& held) {
    if (!held.has(screenCapture)) return false;
    const auto bytes = data(fd, screenCapture);
    if (!bytes) return false;
    return sys::PropertyList::boolean(*bytes).value_or(true);
}

} // namespace lumaro::Xattr
