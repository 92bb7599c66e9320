#pragma once

#include <string>
#include <string_view>
#include <unordered_set>

namespace lumaro::Domain {

// Public suffixes of two labels, under which a site's own name is the third label from the end.
[[nodiscard]] const std::unordered_set<std::string>& twoPartSuffixes();

// The part of a host name that names the site: "downloads.example.co.uk" → "example.co.uk".
// Lower-cased; one leading "www" label dropped; a short host, or an IPv4 or IPv6 address, comes back
// whole.
[[nodiscard]] std::string registrable(std::string_view host);

// The host of an absolute URL ("scheme://[user@]host[:port]/..."), or empty when there is none.
[[nodiscard]] std::string urlHost(std::string_view url);

} // namespace lumaro::Domain
