/*
 * Builds names from dates and from free text such as an application's name. screenshotName relies
 * on safeName to clean the text and gives up when nothing is left.
 */
#include "LumaroCore/Planning/PlannerNames.h"

#include "LumaroCore/Common/Text.h"

namespace lumaro::Planner {
namespace {

constexpr size_t kMostCharacters = 80;

} // namespace

std::string monthFolder(Date date) {
    return formatLocal(date, "yyyy-MM");
}

std::string safeName(std::string_view text) {
    std::u32string scalars = Text::scalars(text);
    for (char32_t& c : scalars) {
        if (c == U'/' || c == U':') {
            c = U'-';
        } else if (Text::isControl(c) || Text::isIllegal(c)) {
            c = U' ';
        }
    }
    // Runs after the replacements, so leading control characters, now spaces, go too: "../a:b"
    // becomes "..-a-b", then "-a-b". Text of only dots and spaces ends up empty.
    const size_t kept = scalars.find_first_not_of(U". ");
    scalars.erase(0, kept == std::u32string::npos ? scalars.size() : kept);
    return std::string(Text::trimmed(Text::graphemePrefix(Text::utf8(scalars), kMostCharacters)));
}

std::optional<std::string> screenshotName(const FileFacts& facts, const std::optional<std::string>& appName) {
    if (!appName) return std::nullopt;
    const std::string_view name = Text::trimmed(*appName);
    if (name.empty()) return std::nullopt;
    const std::string safe = safeName(name);
    // A name such as "..." passes the first test for emptiness but is emptied by the cleaning.
    if (safe.empty()) return std::nullopt;
    std::string ext = facts.ext();
    if (ext.empty()) ext = "png";
    return safe + " — " + formatLocal(facts.arrivedAt, "MMM d 'at' HH.mm.ss") + "." + ext;
}

} // namespace lumaro::Planner
