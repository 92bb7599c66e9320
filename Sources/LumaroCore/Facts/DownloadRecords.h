#pragma once

#include "LumaroCore/Common/Date.h"

#include <map>
#include <string>
#include <vector>

// Where a download came from, as the browsers themselves record it: they write no attribute on the
// file, but each keeps the address of every download with the path it was saved to, Chromium-family
// browsers in the `downloads` table of each profile's "History", Firefox in each profile's
// "places.sqlite". Their databases are read from private copies (the browser holds them open) and
// asked about the one path only.
namespace lumaro::DownloadRecords {

struct Database {
    enum class Browser { chromium, firefox };
    Browser browser = Browser::chromium;
    std::string path;

    bool operator==(const Database&) const = default;
    auto operator<=>(const Database&) const = default;
};

// The browsers' databases there are now, for the user whose home and settings folder are given:
// each profile folder of the Chromium family below `config` holding a "History", and each Firefox
// profile (below ~/.mozilla/firefox and `config`/mozilla/firefox) holding a "places.sqlite".
[[nodiscard]] std::vector<Database> present(const std::string& home, const std::string& config);

// One file whose source is being looked for.
struct Lookup {
    std::string path;
    // When the file came to be (its birth, else its change time): a record of the same path from
    // well before it belongs to an earlier file of that name.
    Date since{};
    // The signatures of the databases already asked about this file: an unchanged database is not
    // copied and asked again.
    std::map<std::string, std::string> asked;
};

// For each lookup, its download sources (the address first, then the page it came from), or an
// empty list; every database asked is noted in the lookup. Each database is copied into `scratch`
// once for all the lookups. Blocks: run it off the main thread.
[[nodiscard]] std::vector<std::vector<std::string>>
find(std::vector<Lookup>& lookups, const std::vector<Database>& databases, const std::string& scratch);

} // namespace lumaro::DownloadRecords
