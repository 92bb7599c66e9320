#include "LumaroCore/Facts/Domain.h"

#include "LumaroCore/Common/Text.h"

#include <algorithm>
#include <vector>

namespace lumaro::Domain {

const std::unordered_set<std::string>& twoPartSuffixes() {
    static const std::unordered_set<std::string> suffixes{
        "co.uk",  "org.uk", "ac.uk", "gov.uk", "com.au", "net.au", "org.au", "co.nz",  "co.jp",  "ne.jp",
        "com.br", "com.mx", "co.in", "co.kr",  "com.cn", "com.tr", "co.za",  "com.sg", "com.hk", "com.ar",
    };
    return suffixes;
}

namespace {

bool isDigits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A host whose last label is a number, decimal or "0x" hex, is an IPv4 address: no top-level domain
// is numeric.
bool endsInANumber(std::string_view lastLabel) {
    if (isDigits(lastLabel)) return true;
    if (!lastLabel.starts_with("0x")) return false;
    return std::ranges::all_of(lastLabel.substr(2), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

} // namespace

std::string registrable(std::string_view host) {
    const std::string lower = Text::lowercased(host);
    std::vector<std::string_view> labels;
    std::string_view rest(lower);
    while (!rest.empty()) {
        const size_t dot = rest.find('.');
        const std::string_view label = rest.substr(0, dot);
        if (!label.empty()) labels.push_back(label);
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    auto join = [&](size_t from) {
        std::string out;
        for (size_t i = from; i < labels.size(); ++i) {
            if (!out.empty()) out.push_back('.');
            out.append(labels[i]);
        }
        return out;
    };
    // An address is kept whole: cut like a name, 127.0.0.1 would become "0.1". Only an IPv6 address
    // (its brackets already gone with the URL) holds a colon.
    if (lower.find(':') != std::string::npos) return lower;
    if (!labels.empty() && endsInANumber(labels.back())) return join(0);
    if (!labels.empty() && labels.front() == "www") labels.erase(labels.begin());

    if (labels.size() < 3) return join(0);
    const std::string lastTwo = join(labels.size() - 2);
    return twoPartSuffixes().contains(lastTwo) ? join(labels.size() - 3) : lastTwo;
}

std::string urlHost(std::string_view url) {
    // scheme = ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), then "://"
    const size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return {};
    for (size_t i = 0; i < colon; ++i) {
        const char c = url[i];
        const bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool ok = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
    }
    std::string_view authority = url.substr(colon + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return {};
        return std::string(authority.substr(1, close - 1));
    }
    authority = authority.substr(0, authority.find(':'));
    // Text that cannot be a host (spaces, controls) makes the whole URL unusable.
    for (const char c : authority) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == '\\' || c == '<' || c == '>' || c == '"') return {};
    }
    return std::string(authority);
}

} // namespace lumaro::Domain
