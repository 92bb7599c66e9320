#include "LumaroCore/Facts/Domain.h"

#include "LumaroCore/Common/Text.h"

#include <vector>

namespace lumaro::Domain {

const std::unordered_set<std::string>& twoPartSuffixes() {
    static const std::unordered_set<std::string> suffixes{
        "co.uk",  "org.uk", "ac.uk", "gov.uk", "com.au", "net.au", "org.au", "co.nz",  "co.jp",  "ne.jp",
        "com.br", "com.mx", "co.in", "co.kr",  "com.cn", "com.tr", "co.za",  "com.sg", "com.hk", "com.ar",
    };
    return suffixes;
}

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
    if (!labels.empty() && labels.front() == "www") labels.erase(labels.begin());

    auto join = [&](size_t from) {
        std::string out;
        for (size_t i = from; i < labels.size(); ++i) {
            if (!out.empty()) out.push_back('.');
            out.append(labels[i]);
        }
        return out;
    };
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
