#include "LumaroCore/MoveError.h"

#include "LumaroCore/LinuxWording.h"
#include "LumaroCore/Paths.h"
#include "LumaroCore/Text.h"

#include <array>
#include <cstring>
#include <string_view>

namespace lumaro {
namespace {

// One sentence per case, in case order. "{name}" is the last component of the carried path,
// "{folder}" the one before it, "{reason}" the C library's message for the error number.
constexpr std::array<std::string_view, 13> kSentences{
    "“{name}” is no longer there.",
    "Can't undo: “{name}” has moved since. Lumaro left it where it is.",
    "Can't undo: a different “{name}” is there now. Lumaro left it alone.",
    "“{name}” changed while Lumaro was copying it, so it stayed where it was.",
    LinuxWording::lockedFile,
    "The folder “{name}” is gone. Choose a new place for this route.",
    "The drive “{name}” isn't connected.",
    LinuxWording::notPermitted,
    "{sentence}",
    "The drive holding “{name}” has no Trash, so Lumaro left it alone.",
    "Stopped moving “{name}”. It's still where it was.",
    "“{name}” is already in {folder}.",
    "Couldn't move “{name}”: {reason}.",
};

// The English message whatever the process locale, so that it reads with the rest of the sentence.
std::string reason(int errorNumber) {
    const char* message = ::strerrordesc_np(errorNumber);
    return Text::lowercased(message ? message : "Unknown error " + std::to_string(errorNumber));
}

// Placeholders are replaced in one pass, so a file name that looks like one stays as it is.
std::string fill(std::string_view pattern, const MoveError& error) {
    std::string out;
    while (!pattern.empty()) {
        const size_t open = pattern.find('{');
        const size_t close = pattern.find('}', open);
        if (open == std::string_view::npos || close == std::string_view::npos) break;
        out.append(pattern.substr(0, open));
        const std::string_view field = pattern.substr(open + 1, close - open - 1);
        if (field == "name") {
            out += Paths::lastComponent(error.path());
        } else if (field == "folder") {
            out += Paths::lastComponent(Paths::parent(error.path()));
        } else if (field == "reason") {
            out += reason(error.errorNumber());
        } else if (field == "sentence") {
            out += error.path();
        }
        pattern.remove_prefix(close + 1);
    }
    out.append(pattern);
    return out;
}

} // namespace

MoveError::MoveError(Case c, std::string path, int errorNumber)
    : case_(c), path_(std::move(path)), errorNumber_(errorNumber) {
    sentence_ = fill(kSentences[static_cast<size_t>(case_)], *this);
}

} // namespace lumaro
