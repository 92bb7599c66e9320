#pragma once

#include "LumaroCore/Common/Json.h"

#include <exception>
#include <optional>
#include <vector>

namespace lumaro {

// One element of a saved list, read on its own: an element that cannot be read is left out instead of
// costing the whole list. Only ever read, never written.
template <class T>
struct Lossy {
    std::optional<T> value;

    bool operator==(const Lossy&) const = default;

    // The elements of `array` that read as a T, in their order; nothing when `array` is not an array.
    [[nodiscard]] static std::optional<std::vector<T>> values(const Json& array) {
        if (!array.is_array()) return std::nullopt;
        std::vector<T> out;
        out.reserve(array.size());
        for (const auto& element : array) {
            if (auto lossy = element.get<Lossy<T>>(); lossy.value) out.push_back(std::move(*lossy.value));
        }
        return out;
    }
};

template <class T>
void from_json(const Json& j, Lossy<T>& lossy) {
    try {
        lossy.value = JsonValue::as<T>(j);
    } catch (const std::exception&) {
        lossy.value = std::nullopt;
    }
}

} // namespace lumaro
