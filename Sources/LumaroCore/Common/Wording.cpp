/*
 * Builds the phrases that need a number or a name put in, passing names through
 * Text::controlsShown.
 */
#include "LumaroCore/Common/Wording.h"

#include "LumaroCore/Common/Text.h"

namespace lumaro::Wording {

std::string counted(std::int64_t count, std::string_view one, std::string_view many) {
    // Only exactly 1 takes the singular: 0 gives "0 files".
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string files(std::int64_t count) {
    return counted(count, "file", "files");
}

std::string reviewOlder(std::int64_t count) {
    return "Review " + std::to_string(count) + " Older Files";
}

std::string with(std::string_view sentence, std::string_view name) {
    constexpr std::string_view placeholder = "‹name›";
    std::string out(sentence);
    // Only the first placeholder is replaced, and a sentence without one comes back unchanged.
    if (const size_t at = out.find(placeholder); at != std::string::npos)
        out.replace(at, placeholder.size(), Text::controlsShown(name));
    return out;
}

std::string quoted(std::string_view name) {
    return "“" + Text::controlsShown(name) + "”";
}

} // namespace lumaro::Wording
