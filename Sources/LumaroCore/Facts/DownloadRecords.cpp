/*
 * Finds where downloaded files came from by asking the browsers' own history databases. The list
 * of databases is gathered first from the profile folders; the search then walks that list, copies
 * a database only if some file still needs it, and puts one query per waiting file to the copy. A
 * record much older than the file is rejected, and what remains becomes an address and a page.
 * Each lookup carries its own note of the databases it has been put to, which spares repeated
 * copying across calls.
 */
#include "LumaroCore/Facts/DownloadRecords.h"

#include "LumaroCore/Facts/Paths.h"
#include "Platform/System/DatabaseCopy.h"
#include "Platform/System/FileContents.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/Sys.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string_view>

namespace lumaro::DownloadRecords {

namespace {

// The settings folders of the Chromium family, each holding one folder per profile.
constexpr std::array<std::string_view, 12> kChromiumFolders{
    "chromium",
    "google-chrome",
    "google-chrome-beta",
    "google-chrome-unstable",
    "BraveSoftware/Brave-Browser",
    "BraveSoftware/Brave-Browser-Beta",
    "BraveSoftware/Brave-Browser-Nightly",
    "vivaldi",
    "vivaldi-snapshot",
    "microsoft-edge",
    "microsoft-edge-beta",
    "microsoft-edge-dev",
};
constexpr std::string_view kFirefoxInHome = ".mozilla/firefox";
constexpr std::string_view kFirefoxInConfig = "mozilla/firefox";

// How much earlier than the file a record of its path may be and still be the one that made it: the
// browser notes the download a moment before it creates the file.
constexpr auto kEarlierRecord = std::chrono::minutes(10);
// Chromium counts microseconds from 1601-01-01, Firefox from 1970-01-01.
constexpr std::int64_t kChromiumEpochOffset = 11'644'473'600LL * 1'000'000LL;

// The newest download saved to the path (as given, or resolved): its address (the last of its
// redirects, else the tab's), the page it came from, when it started and when it ended.
constexpr const char* kChromiumQuery =
    "SELECT (SELECT url FROM downloads_url_chains c WHERE c.id = d.id ORDER BY chain_index DESC LIMIT 1),"
    " d.tab_url, d.referrer, d.start_time, d.end_time"
    " FROM downloads d WHERE d.target_path IN (?1, ?2) ORDER BY d.id DESC LIMIT 1";
// The address whose download annotation names the path, the page it was reached from, and when the
// annotation was written.
constexpr const char* kFirefoxQuery =
    "SELECT p.url,"
    " (SELECT r.url FROM moz_historyvisits v JOIN moz_historyvisits f ON f.id = v.from_visit"
    "  JOIN moz_places r ON r.id = f.place_id WHERE v.place_id = p.id ORDER BY v.visit_date DESC LIMIT 1),"
    " a.lastModified"
    " FROM moz_annos a JOIN moz_anno_attributes n ON n.id = a.anno_attribute_id"
    " JOIN moz_places p ON p.id = a.place_id"
    " WHERE n.name = 'downloads/destinationFileURI' AND file_url_path(a.content) IN (?1, ?2)"
    " ORDER BY a.lastModified DESC LIMIT 1";

// A column that is NULL or holds another type reads as empty, which the callers take as no
// address.
std::string text(const sys::DatabaseCopy::Value& value) {
    const auto* s = std::get_if<std::string>(&value);
    return s ? *s : std::string();
}

// Anything but an integer reads as 0, the earliest time in either browser's count, so a missing
// time loses to a real one.
std::int64_t integer(const sys::DatabaseCopy::Value& value) {
    const auto* i = std::get_if<std::int64_t>(&value);
    return i ? *i : 0;
}

bool isRegularFile(const std::string& path) {
    const auto stat = sys::statPath(path, true);
    return stat && stat->isRegular();
}

// Plain files are returned too; they drop out later, when no database is found beneath them.
std::vector<std::string> subfolders(const std::string& folder) {
    std::vector<std::string> found;
    const auto names = sys::calls().listDirectory(folder.c_str());
    if (!names) return found;
    for (const std::string& name : *names) {
        if (name != "." && name != "..") found.push_back(Paths::appending(folder, name));
    }
    std::ranges::sort(found);
    return found;
}

// Firefox's profiles.ini may name profiles kept anywhere ("IsRelative=0").
std::vector<std::string> listedProfiles(const std::string& root) {
    std::vector<std::string> profiles;
    const auto contents = sys::readContents(Paths::appending(root, "profiles.ini"), 1 << 20);
    if (!contents) return profiles;
    std::string_view rest = *contents;
    std::string path; // of the section being read; empty when it names none
    bool relative = true;
    // The two keys of a section may come in either order, so a profile is stored only once its
    // section has ended. The reset keeps one section's values from leaking into the next.
    const auto finish = [&] {
        if (!path.empty()) profiles.push_back(relative ? Paths::appending(root, path) : path);
        path.clear();
        relative = true;
    };
    while (!rest.empty()) {
        const auto end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Before the first header the path is still empty, so this adds nothing there.
        if (line.starts_with('[')) finish();
        if (line.starts_with("Path=")) path = line.substr(5);
        // Any value but "0", or no such line, leaves the path relative to the root.
        if (line.starts_with("IsRelative=")) relative = line.substr(11) != "0";
    }
    // No header follows the last section, so it is stored here.
    finish();
    return profiles;
}

// Sources in the order the rest of the program expects: the address first, then the page.
std::vector<std::string> sources(std::string address, std::string page) {
    std::vector<std::string> list;
    if (!address.empty()) list.push_back(std::move(address));
    // A page equal to the address is listed once.
    if (!page.empty() && (list.empty() || page != list.front())) list.push_back(std::move(page));
    return list;
}

std::vector<std::string> askChromium(const sys::DatabaseCopy& db, const Lookup& lookup,
                                     const std::string& resolved) {
    // The browser may have recorded the path as given or with its links resolved, so both forms
    // are asked for.
    const auto rows = db.query(kChromiumQuery, {lookup.path, resolved});
    if (!rows || rows->empty()) return {};
    const auto& row = rows->front();
    // The later of the two times counts, so a long download is judged by its end, and one with no
    // end time by its start. For example, 13,344,473,600 seconds in Chromium's count, held as
    // microseconds, becomes 1,700,000,000 seconds since 1970.
    const std::int64_t latest = std::max(integer(row[3]), integer(row[4])) - kChromiumEpochOffset;
    // For a file born at 12:00, a record from 11:50 is kept and one from 11:49 is dropped.
    if (Date(std::chrono::microseconds(latest)) < lookup.since - kEarlierRecord) return {};
    // The tab's address stands in for whichever of the two is missing; if both are, sources lists
    // it once.
    std::string address = text(row[0]).empty() ? text(row[1]) : text(row[0]);
    std::string page = text(row[2]).empty() ? text(row[1]) : text(row[2]);
    return sources(std::move(address), std::move(page));
}

std::vector<std::string> askFirefox(const sys::DatabaseCopy& db, const Lookup& lookup,
                                    const std::string& resolved) {
    const auto rows = db.query(kFirefoxQuery, {lookup.path, resolved});
    if (!rows || rows->empty()) return {};
    const auto& row = rows->front();
    // Firefox already counts from 1970, so no offset is taken off here.
    if (Date(std::chrono::microseconds(integer(row[2]))) < lookup.since - kEarlierRecord) return {};
    return sources(text(row[0]), text(row[1]));
}

} // namespace

std::vector<Database> present(const std::string& home, const std::string& config) {
    // A Firefox profile can be found both as a subfolder and through profiles.ini; the set keeps
    // one entry for the same path. It also fixes the order: Chromium databases before Firefox
    // ones, then by path.
    std::set<Database> found;
    for (const std::string_view folder : kChromiumFolders) {
        for (const std::string& profile : subfolders(Paths::appending(config, folder))) {
            const std::string history = Paths::appending(profile, "History");
            if (isRegularFile(history)) found.insert({Database::Browser::chromium, history});
        }
    }
    for (const std::string& root :
         {Paths::appending(home, kFirefoxInHome), Paths::appending(config, kFirefoxInConfig)}) {
        std::vector<std::string> profiles = subfolders(root);
        std::ranges::copy(listedProfiles(root), std::back_inserter(profiles));
        for (const std::string& profile : profiles) {
            const std::string places = Paths::appending(profile, "places.sqlite");
            if (isRegularFile(places)) found.insert({Database::Browser::firefox, places});
        }
    }
    return {found.begin(), found.end()};
}

// The outer loop runs over databases so that one copy serves all the lookups, with `answers` and
// `resolved` matched to them by index. The first database to give an answer wins, so the order of
// `databases` matters. Answers are not remembered between calls: a lookup put again to unchanged
// databases gets an empty list, so the caller must keep the earlier result.
std::vector<std::vector<std::string>>
find(std::vector<Lookup>& lookups, const std::vector<Database>& databases, const std::string& scratch) {
    std::vector<std::vector<std::string>> answers(lookups.size());
    std::vector<std::string> resolved;
    resolved.reserve(lookups.size());
    for (const Lookup& lookup : lookups)
        resolved.push_back(Paths::canonical(lookup.path));
    for (const Database& database : databases) {
        const std::string now = sys::DatabaseCopy::signature(database.path);
        // Skipped without a note in any lookup, so a later call tries this database again. A
        // failed copy below is treated the same way.
        if (now.empty()) continue;
        const auto unanswered = [&](std::size_t i) {
            const auto asked = lookups[i].asked.find(database.path);
            // A database is worth asking only while the lookup has no answer and the signature
            // differs from the one noted last time.
            return answers[i].empty() && (asked == lookups[i].asked.end() || asked->second != now);
        };
        bool needed = false;
        for (std::size_t i = 0; i < lookups.size() && !needed; ++i)
            needed = unanswered(i);
        // Copying is the costly step, so it waits until at least one lookup needs it.
        if (!needed) continue;
        const auto copy = sys::DatabaseCopy::take(database.path, scratch);
        if (!copy) continue;
        for (std::size_t i = 0; i < lookups.size(); ++i) {
            if (!unanswered(i)) continue;
            answers[i] = database.browser == Database::Browser::chromium
                             ? askChromium(*copy, lookups[i], resolved[i])
                             : askFirefox(*copy, lookups[i], resolved[i]);
            // The browser may write between the reading of `now` and the copy, so the value noted
            // is the copy's own. It is noted even when nothing was found.
            lookups[i].asked[database.path] = copy->copiedAt();
        }
    }
    return answers;
}

} // namespace lumaro::DownloadRecords
