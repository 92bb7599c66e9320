#pragma once

#include "LumaroCore/Common/Json.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

// The saved form of a tagged value: an object whose one key names the case and holds an object with
// the case's payload ({"ext": {"_0": "pdf"}}). Keys that name no case are ignored when reading.
namespace lumaro {

template <class Case, std::size_t N>
using CaseNames = std::array<std::pair<Case, std::string_view>, N>;

template <class Case, std::size_t N>
[[nodiscard]] std::string_view caseName(Case which, const CaseNames<Case, N>& names) {
    for (const auto& [c, name] : names) {
        if (c == which) return name;
    }
    return {};
}

// The one case named in `j` and the payload object under it. Throws DecodeError when `j` or the
// payload is not an object, or when not exactly one case is named.
template <class Case, std::size_t N>
[[nodiscard]] std::pair<Case, const Json&> decodeCase(const Json& j, const CaseNames<Case, N>& names) {
    if (!j.is_object()) throw DecodeError("expected an object");
    const std::pair<Case, std::string_view>* found = nullptr;
    std::size_t count = 0;
    for (const auto& entry : names) {
        if (j.contains(entry.second)) {
            found = &entry;
            ++count;
        }
    }
    if (count != 1) throw DecodeError("Invalid number of keys found, expected one.");
    const Json& payload = j.at(found->second);
    if (!payload.is_object())
        throw DecodeError("expected an object under \"" + std::string(found->second) + "\"");
    return {found->first, payload};
}

} // namespace lumaro
