#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace lumaro::PartialDownloads {

// Extensions browsers and download tools give a file while it is still arriving.
[[nodiscard]] const std::unordered_set<std::string>& extensions();

// A download in progress, or a hidden or lock file ("." or "~$" in front) that is not the user's.
[[nodiscard]] bool isPartial(std::string_view name);

// Whether the unfinished download named `partial` may become the file `name` of the same folder when
// it is done: `partial` is `name` with a download extension ("report.pdf.part", "report.pdf.crdownload"),
// or, as some browsers name it, with eight random characters as one more dot-separated part of the
// name ("report.ZT5KR1EL.pdf.part") or in place of the name before its extension ("ZT5KR1EL.pdf.part").
[[nodiscard]] bool mayBecome(std::string_view partial, std::string_view name);

} // namespace lumaro::PartialDownloads
