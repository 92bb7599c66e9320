#include "LumaroCore/Facts/NumberedNames.h"

#include "LumaroCore/Facts/Paths.h"

namespace lumaro::NumberedNames {
namespace {

// The first `size` bytes of `text`, or fewer so as not to split a UTF-8 character.
std::string_view cutAtCharacter(std::string_view text, std::size_t size) {
    if (size >= text.size()) return text;
    // At most three continuation bytes belong to one character; beyond that the bytes are no UTF-8.
    for (std::size_t back = 0; back < 4 && size > back; ++back) {
        if ((static_cast<unsigned char>(text[size - back]) & 0xC0) != 0x80)
            return text.substr(0, size - back);
    }
    return text.substr(0, size);
}

} // namespace

std::string numbered(std::string_view name, int n, std::size_t limit) {
    if (n < 2 && name.size() <= limit) return std::string(name);
    const std::string number = n < 2 ? "" : " " + std::to_string(n);
    const std::string_view extension = Paths::extension(name);
    std::string_view stem = Paths::stem(name);
    std::string tail = number;
    if (!extension.empty()) tail += "." + std::string(extension);
    // An extension too long to keep beside a little of the stem is no extension to keep.
    if (tail.size() >= limit) {
        stem = name;
        tail = number;
    }
    if (stem.size() + tail.size() > limit) stem = cutAtCharacter(stem, limit - tail.size());
    return std::string(stem) + tail;
}

} // namespace lumaro::NumberedNames
