#include "LumaroCore/Records/MoveError.h"

#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ostream>
#include <string_view>

namespace lumaro {
namespace {

// One sentence per case, in case order. "‹name›" is the last component of the carried path,
// "‹folder›" the one before it, "‹reason›" the C library's message for the error number.
constexpr std::array<std::string_view, 13> kSentences{
    "“‹name›” is no longer there.",
    "Can't undo: “‹name›” has moved since. Lumaro left it where it is.",
    "Can't undo: a different “‹name›” is there now. Lumaro left it alone.",
    "“‹name›” changed while Lumaro was copying it, so it stayed where it was.",
    Wording::lockedFile,
    "The folder “‹name›” is gone. Choose a new place for this route.",
    "The drive “‹name›” isn't connected.",
    Wording::notPermitted,
    {}, // the sentence it carries
    "The drive holding “‹name›” has no Trash, so Lumaro left it alone.",
    "Stopped moving “‹name›”. It's still where it was.",
    "“‹name›” is already in ‹folder›.",
    "Couldn't move “‹name›”: ‹reason›.",
};

constexpr std::array<std::string_view, 13> kCaseNames{
    "sourceMissing",      "nothingToUndo",     "replaced",     "changed",           "locked",
    "destinationMissing", "driveNotConnected", "notPermitted", "unsafeDestination", "noTrash",
    "cancelled",          "nameTaken",         "failed",
};

// The English message whatever the process locale, so that it reads with the rest of the sentence.
std::string reason(int errorNumber) {
    const char* message = ::strerrordesc_np(errorNumber);
    return Text::lowercased(message ? message : "Unknown error " + std::to_string(errorNumber));
}

// Placeholders are replaced in one pass, so a file name that looks like one stays as it is.
std::string fill(std::string_view pattern, const MoveError& error) {
    constexpr std::string_view open = "‹", close = "›";
    std::string out;
    for (size_t at = pattern.find(open); at != std::string_view::npos; at = pattern.find(open)) {
        const size_t end = pattern.find(close, at);
        if (end == std::string_view::npos) break;
        out.append(pattern.substr(0, at));
        const std::string_view field = pattern.substr(at + open.size(), end - at - open.size());
        if (field == "name") {
            out += Text::controlsShown(Paths::lastComponent(error.path()));
        } else if (field == "folder") {
            out += Text::controlsShown(Paths::lastComponent(Paths::parent(error.path())));
        } else if (field == "reason") {
            out += reason(error.errorNumber());
        }
        pattern.remove_prefix(end + close.size());
    }
    out.append(pattern);
    return out;
}

} // namespace

MoveError::MoveError(Case c, std::string path, int errorNumber)
    : case_(c), path_(std::move(path)), errorNumber_(errorNumber) {
    sentence_ =
        case_ == Case::unsafeDestination ? path_ : fill(kSentences[static_cast<size_t>(case_)], *this);
}

MoveError MoveError::ofFailedCall(int errorNumber, std::string notPermittedPath, std::string missingPath,
                                  std::string failedPath) {
    switch (errorNumber) {
    case EPERM:
    case EACCES:
    case EROFS:
        return notPermitted(std::move(notPermittedPath));
    case ENOENT:
        return sourceMissing(std::move(missingPath));
    default:
        return failed(std::move(failedPath), errorNumber == 0 ? EIO : errorNumber);
    }
}

std::ostream& operator<<(std::ostream& out, MoveError::Case which) {
    return out << kCaseNames[static_cast<size_t>(which)];
}

std::ostream& operator<<(std::ostream& out, const MoveError& error) {
    out << "MoveError::" << error.which() << "(\"" << error.path() << "\"";
    if (error.errorNumber() != 0) out << ", errno " << error.errorNumber();
    return out << ": " << error.sentence() << ")";
}

} // namespace lumaro
