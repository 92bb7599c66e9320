/*
 * Writes routes to a routes file, and reads, checks and merges the routes of such a file. Export
 * passes each route through portable, which shortens the home folder to "~", and prints a
 * Document. Import runs readLimited, then read, which checks the file as a whole before it decodes
 * and checks the routes one by one: a bad file throws ReadError, a bad route just lands in
 * `skipped`. The accepted routes then go to merge, which checks nothing itself and so relies on
 * read having run first.
 */
#include "LumaroCore/Records/RouteTransfer.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/Lossy.h"
#include "LumaroCore/Common/Text.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Rules/Destinations.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unordered_map>

namespace lumaro::RouteTransfer {
namespace {

constexpr std::string_view kUnreadableRoute = "This version of Lumaro can't read it.";
constexpr std::string_view kFolderNotUtf8 = "its folder's name isn't valid UTF-8";
constexpr std::string_view kTextNotUtf8 = "its name isn't valid UTF-8";

// Whether the JSON writer takes the value as it is (it refuses text that is not valid UTF-8).
template <typename T>
bool writable(const T& value) {
    // The output is thrown away; what counts is whether the strict handler throws. exportRoutes
    // uses the same handler, so the two agree on what can be written.
    try {
        (void)Json(value).dump(-1, ' ', false, Json::error_handler_t::strict);
        return true;
    } catch (const Json::type_error&) {
        return false;
    }
}

struct Document {
    std::string format;
    std::int64_t version = 0;
    Date exportedAt{};
    std::vector<Route> routes;
};

void to_json(Json& j, const Document& document) {
    j = Json{{"format", document.format},
             {"version", document.version},
             {"exportedAt", dateJson(document.exportedAt)},
             {"routes", document.routes}};
}

// Every key may be missing; a key that is there must have its type. "exportedAt" is not read. The
// routes stay in the parsed document and are read one at a time, so a file of millions of tiny
// elements never holds a decoded route for each of them at once.
struct IncomingDocument {
    std::optional<std::string> format;
    std::optional<std::int64_t> version;
    // Points into the parsed JSON, which must outlive this struct.
    const Json* routes = nullptr;
};

void from_json(const Json& j, IncomingDocument& document) {
    document.format = jsonOptional<std::string>(j, "format");
    document.version = jsonOptional<std::int64_t>(j, "version");
    // A null "routes" is treated like a missing one: the pointer stays null and read refuses the
    // file.
    if (const auto it = j.find("routes"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw DecodeError("invalid \"routes\"");
        document.routes = &*it;
    }
}

// Anything but an object is refused before the decoder, whose refusals are exceptions and slow.
std::optional<Route> decodedRoute(const Json& element) {
    if (!element.is_object()) return std::nullopt;
    return element.get<Lossy<Route>>().value;
}

std::string notFullPath(std::string_view path) {
    return Wording::quoted(path) + " isn't a full folder path.";
}

std::string notPlainPath(std::string_view path) {
    return Wording::quoted(path) + " isn't a plain folder path.";
}

// A path no system call can take: cut short at a NUL byte, or past the kernel's length limit. The
// cut would make the folder that is checked differ from the folder that is used.
bool unusable(std::string_view path) {
    // PATH_MAX counts the closing NUL, so a path of exactly that many bytes is already too long.
    return path.find('\0') != std::string_view::npos || path.size() >= PATH_MAX;
}

// Folder names joined by single slashes, none of them "." or "..".
bool plainRelativePath(std::string_view path) {
    if (path.find('\0') != std::string_view::npos) return false;
    // Walks the pieces between slashes: "scans/in" gives "scans" and "in" and passes. An empty
    // text, a leading or trailing slash and a double slash each give an empty piece and fail.
    for (size_t start = 0;;) {
        const size_t end = path.find('/', start);
        const std::string_view piece = path.substr(start, end == std::string_view::npos ? end : end - start);
        if (piece.empty() || piece == "." || piece == "..") return false;
        if (end == std::string_view::npos) return true;
        start = end + 1;
    }
}

std::optional<std::string> nameProblem(const Target::Sequence& series) {
    for (const std::string* name : {&series.prefix, &series.suffix}) {
        // The length of 3 is needed: without it the view would end before the NUL, and a name
        // holding one would pass.
        if (name->find_first_of(std::string_view("/:\0", 3)) != std::string::npos) {
            return "Its numbered folder name " + Wording::quoted(*name) + " isn't a folder name.";
        }
    }
    // Either of the two may be empty, but not both.
    if (series.prefix.empty() && series.suffix.empty()) return "Its numbered folders have no name.";
    if (series.sub && !plainRelativePath(*series.sub)) {
        return "Its folder inside each numbered folder, " + Wording::quoted(*series.sub) +
               ", isn't a plain folder path.";
    }
    return std::nullopt;
}

// The folder a target files into, as written; nothing for the Trash.
std::optional<std::string> folderOf(const Target& target) {
    switch (target.which()) {
    case Target::Case::folder:
    case Target::Case::monthly:
        return target.path();
    case Target::Case::sequence:
        // Just the parent counts as the folder; the series' prefix, suffix and `sub` are checked
        // by nameProblem.
        return target.series().parent;
    case Target::Case::trash:
        return std::nullopt;
    }
    return std::nullopt;
}

// The counterpart of folderOf: puts another folder into the same kind of target and keeps the rest
// of a series. The Trash has no folder and comes back unchanged.
Target withFolder(const Target& target, std::string folder) {
    switch (target.which()) {
    case Target::Case::folder:
        return Target::folder(std::move(folder));
    case Target::Case::monthly:
        return Target::monthly(std::move(folder));
    case Target::Case::sequence: {
        Target::Sequence series = target.series();
        series.parent = std::move(folder);
        return Target::sequence(std::move(series));
    }
    case Target::Case::trash:
        break;
    }
    return target;
}

// The file's bytes, never more than one past the limit. Opening does not wait for a writer or a
// device, and anything but a regular file is refused before a byte is read from it.
std::string readLimited(const std::string& path) {
    auto& c = sys::calls();
    sys::UniqueFd fd(c.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0));
    if (!fd) throw ReadError::unreadable();
    // Asks the open descriptor, not the path, so the file checked is the file read even if the
    // path is replaced meanwhile.
    const auto stat = sys::statFd(fd.get());
    if (!stat || !stat->isRegular()) throw ReadError::unreadable();
    // An early refusal by the reported size. The file can still grow while it is read, so the loop
    // below keeps its own limit.
    if (stat->size > static_cast<std::int64_t>(maxBytes)) throw ReadError::tooLarge();

    std::string bytes;
    bytes.reserve(std::min(static_cast<size_t>(std::max<std::int64_t>(stat->size, 0)), maxBytes) + 1);
    std::array<char, 1 << 16> buffer{};
    while (bytes.size() <= maxBytes) {
        // Leaves room for one byte past the limit, which is how read learns that the file is too
        // big. After 76 full buffers (4,980,736 bytes) the next request is for 19,265 bytes, up to
        // 5,000,001 in all.
        const size_t wanted = std::min(buffer.size(), maxBytes + 1 - bytes.size());
        const ssize_t n = c.read(fd.get(), buffer.data(), wanted);
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the call before it read anything, so it is tried again.
            if (errno == EINTR) continue;
            throw ReadError::unreadable();
        }
        bytes.append(buffer.data(), static_cast<size_t>(n));
    }
    return bytes;
}

// Equal for exactly the matchers that compare equal: same case and kind, canonically equal text.
std::string matcherKey(const Matcher& matcher) {
    // The case and kind take one byte each at the front, so the text cannot be mistaken for them.
    // NFC gives an accented letter the same key whether it is stored as one character or as a
    // letter and a combining mark.
    const FileKind::Value kind = matcher.fileKind();
    return std::string{static_cast<char>(matcher.which()), static_cast<char>(kind)} +
           Text::nfc(matcher.text());
}

} // namespace

const std::string& ReadError::sentence() const {
    // In the order of ReadError::Case, whose value is the index. Static, because sentence returns
    // a reference and what() a pointer into these texts.
    static const std::array<std::string, 4> sentences{
        "Lumaro couldn't open that file.",
        "That file is too big to be a Lumaro routes file.",
        "That file isn't a Lumaro routes file. Use one made with Export Routes…",
        "That file was made by a newer version of Lumaro. Update Lumaro, then import it again.",
    };
    return sentences[static_cast<size_t>(case_)];
}

std::string portablePath(const std::string& path, const std::string& home) {
    const std::string canonicalHome = Paths::canonical(home);
    for (const std::string* form : {&home, &canonicalHome}) {
        if (path == *form) return "~";
        // The slash check keeps neighbours out: with the home "/home/me", "/home/me/Docs" becomes
        // "~/Docs" but "/home/melon" stays whole. The size check comes first so that the index is
        // in range.
        if (path.size() > form->size() && path.starts_with(*form) && path[form->size()] == '/') {
            return "~" + path.substr(form->size());
        }
    }
    return path;
}

namespace {

// The route as a routes file holds it: its folder inside `home` written as "~/…".
Route portable(Route route, const std::string& home) {
    // `route` is a copy, so the caller's list keeps its full paths.
    if (const auto folder = folderOf(route.target))
        route.target = withFolder(route.target, portablePath(*folder, home));
    return route;
}

} // namespace

std::string exportRoutes(const std::vector<Route>& routes, const std::string& home, Date now) {
    Document document{.format = std::string(format), .version = version, .exportedAt = now, .routes = {}};
    for (const Route& route : routes)
        document.routes.push_back(portable(route, home));
    // A single text that is not valid UTF-8 makes the whole export throw, so such routes have to
    // be filtered out with unwritable beforehand.
    return Json(document).dump(2, ' ', false, Json::error_handler_t::strict);
}

std::optional<std::string> unwritable(const Route& route, const std::string& home) {
    // Judges the route as it would be written. A home folder whose own name is not valid UTF-8
    // does no harm, since "~" takes its place.
    const Route written = portable(route, home);
    if (writable(written)) return std::nullopt;
    // The route as a whole failed; if its folder passes alone, the fault lies in another text,
    // such as the matcher's or a series' prefix.
    if (const auto folder = folderOf(written.target); folder && !writable(*folder))
        return std::string(kFolderNotUtf8);
    return std::string(kTextNotUtf8);
}

std::variant<std::string, PathRefusal> localPath(const std::string& path, const std::string& home) {
    std::string expanded = path;
    if (path == "~") {
        expanded = home;
    } else if (path.starts_with("~/")) {
        // Dropping just the "~" keeps the slash, so "~/Docs" becomes the home path followed by
        // "/Docs". A form such as "~other/Docs" is not expanded and is refused below as not
        // absolute.
        expanded = home + path.substr(1);
    }
    if (!expanded.starts_with('/')) return PathRefusal{notFullPath(path)};
    // Looks for "." and ".." pieces only. Empty ones pass, so a double or trailing slash is
    // accepted here, unlike in plainRelativePath.
    for (size_t start = 0; start < expanded.size();) {
        const size_t end = std::min(expanded.find('/', start), expanded.size());
        const std::string_view piece = std::string_view(expanded).substr(start, end - start);
        if (piece == "." || piece == "..") return PathRefusal{notPlainPath(path)};
        start = end + 1;
    }
    if (unusable(expanded)) return PathRefusal{notPlainPath(path)};
    std::string canonical = Paths::canonical(expanded);
    // Checked a second time because the canonical form is another text with its own length.
    if (unusable(canonical)) return PathRefusal{notPlainPath(path)};
    return canonical;
}

// Checks the matcher, then the series names, then the folder, and returns the first refusal. The
// route is changed in the last step alone, so a refused one is still as the file gave it when read
// asks for its label.
std::optional<std::string> problem(Route& route, const std::string& home,
                                   const std::vector<std::string>& watched) {
    const Matcher::Case matcher = route.matcher.which();
    // Text of nothing but whitespace would name no files. The other matcher cases are not held to
    // this.
    if ((matcher == Matcher::Case::host || matcher == Matcher::Case::ext) &&
        Text::trimmedWhitespaceAndNewlines(route.matcher.text()).empty()) {
        return "It doesn't say which files it's for.";
    }
    if (route.target.which() == Target::Case::sequence) {
        if (auto refusal = nameProblem(route.target.series())) return refusal;
    }
    const auto folder = folderOf(route.target);
    // The Trash has no folder to check.
    if (!folder) return std::nullopt;
    auto local = localPath(*folder, home);
    if (const auto* refusal = std::get_if<PathRefusal>(&local)) return refusal->sentence;
    std::string& path = std::get<std::string>(local);
    // The destination rules get the canonical path, the same one that is then stored in the route.
    if (auto refusal = Destinations::problem(path, home, watched)) return refusal;
    route.target = withFolder(route.target, std::move(path));
    return std::nullopt;
}

Incoming read(std::string_view bytes, const std::string& home, const std::vector<std::string>& watched) {
    // Also catches the extra byte that readLimited lets through from a file that grew.
    if (bytes.size() > maxBytes) throw ReadError::tooLarge();
    // With exceptions switched off, broken JSON comes back as a discarded value. `json` has to
    // live until the loop below ends, since `document.routes` points into it.
    const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (json.is_discarded() || !json.is_object()) throw ReadError::notRoutes();
    IncomingDocument document;
    try {
        document = json.get<IncomingDocument>();
    } catch (const DecodeError&) {
        throw ReadError::notRoutes();
    }
    // An absent format is unequal to any text, so it is refused too. This precedes the version
    // check so that a foreign file with a high version number is not reported as coming from a
    // newer Lumaro.
    if (document.format != format || !document.routes) throw ReadError::notRoutes();
    // A missing version is accepted like version 1.
    if (document.version && *document.version >= 2) throw ReadError::newerVersion();

    Incoming incoming;
    for (const Json& element : *document.routes) {
        std::optional<Route> decoded = decodedRoute(element);
        if (!decoded) {
            // Nothing was decoded, so there is no matcher to name the route by.
            incoming.skipped.push_back({"A route", std::string(kUnreadableRoute)});
            continue;
        }
        Route& route = *decoded;
        if (auto reason = problem(route, home, watched)) {
            incoming.skipped.push_back({route.matchLabel(), std::move(*reason)});
            continue;
        }
        // Keeps the rule of canBeAutomatic, which the file's mode could break. A route that is off
        // stays off.
        if (route.mode == RouteMode::automatic && route.target.isTrash()) route.mode = RouteMode::ask;
        route.uses = std::max<std::int64_t>(route.uses, 0);
        // readyForAuto wants exactly 0 corrections, so a negative count would hold back the offer.
        route.corrections = std::max<std::int64_t>(route.corrections, 0);
        incoming.routes.push_back(std::move(route));
    }
    return incoming;
}

Incoming readContentsOf(const std::string& path, const std::string& home,
                        const std::vector<std::string>& watched) {
    return read(readLimited(path), home, watched);
}

MergeCounts merge(const std::vector<Route>& incoming, std::vector<Route>& routes) {
    // The first route for each matcher, found by its canonical form: a file of thousands of routes
    // must not compare each of them with every route already in the list.
    std::unordered_map<std::string, size_t> firstWith;
    // try_emplace keeps the first index for a key, so if the list already holds two routes with
    // one matcher, the later one is left alone.
    for (size_t index = 0; index < routes.size(); ++index)
        firstWith.try_emplace(matcherKey(routes[index].matcher), index);

    MergeCounts counts;
    for (const Route& route : incoming) {
        // The size is the index the route gets when it is appended below. Two incoming routes with
        // the same new matcher, merged into a list of 3, both lead to index 3: the first is
        // appended, the second overwrites it, and the counts are 1 added and 1 updated. Indices
        // are kept rather than pointers because push_back may move the routes.
        const auto [found, isNew] = firstWith.try_emplace(matcherKey(route.matcher), routes.size());
        if (!isNew) {
            Route& same = routes[found->second];
            same.target = route.target;
            same.mode = route.mode;
            same.uses = route.uses;
            same.corrections = route.corrections;
            same.lastUsedAt = route.lastUsedAt;
            ++counts.updated;
            continue;
        }
        // The id and built-in flag from the file are dropped, so an imported route cannot share an
        // id with one in the list.
        routes.push_back(Route{.id = Uuid::random(),
                               .matcher = route.matcher,
                               .target = route.target,
                               .mode = route.mode,
                               .uses = route.uses,
                               .corrections = route.corrections,
                               .createdAt = route.createdAt,
                               .lastUsedAt = route.lastUsedAt,
                               .builtIn = false});
        ++counts.added;
    }
    return counts;
}

} // namespace lumaro::RouteTransfer

size_t std::hash<lumaro::RouteTransfer::Skipped>::operator()(
    const lumaro::RouteTransfer::Skipped& skipped) const noexcept {
    // Plain XOR of the two hashes would give 0 whenever label and reason are equal, and the same
    // value when they are swapped; the sum with the shifted label hash avoids both patterns.
    const size_t label = std::hash<std::string>()(skipped.label);
    return label ^
           (std::hash<std::string>()(skipped.reason) + 0x9e3779b97f4a7c15ULL + (label << 6) + (label >> 2));
}
