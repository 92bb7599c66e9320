#pragma once

#include <cstdint>
#include <string>

namespace lumaro::test {

// Download records written as the browsers write them, into databases with their own schemas, so
// that what reads them is tried on the real shapes. Times are seconds since 1970.

// Adds a finished download to the "History" of a Chromium-family profile folder (made when missing).
void recordChromiumDownload(const std::string& profile, const std::string& targetPath, const std::string& url,
                            const std::string& tabURL, const std::string& referrer, std::int64_t startedAt,
                            std::int64_t endedAt);

// Adds a download to the "places.sqlite" of a Firefox profile folder (made when missing), in
// write-ahead-log mode as Firefox keeps it, and leaves the log unmerged, as a running Firefox does:
// the download visit of `url`, reached from `page` when given, and the annotation naming the file.
void recordFirefoxDownload(const std::string& profile, const std::string& targetPath, const std::string& url,
                           const std::string& page, std::int64_t at);

// A file URL as Firefox writes one for a path (spaces and other bytes escaped).
[[nodiscard]] std::string fileURL(const std::string& path);

} // namespace lumaro::test
