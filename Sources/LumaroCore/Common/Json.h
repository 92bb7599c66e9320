#pragma once

#include "LumaroCore/Common/Date.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace lumaro {

// Keys come out sorted and "/" is not escaped, the routes file's form; the state file escapes it
// itself. Readers take either.
using Json = nlohmann::json;

// A saved value that cannot be read back. Carries a short description for logs and tests.
struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace JsonValue {

// The value held by `j` when it has exactly the expected shape, else nothing. Numbers are strict:
// an integer type takes an integral number within its range (5 or 5.0, never 5.5 or "5"); a boolean
// takes only true or false; a date takes only internet date-and-time text. Other types go through
// their `from_json`, and any error there counts as "not this shape".
template <class T>
std::optional<T> as(const Json& j);

template <>
inline std::optional<std::string> as<std::string>(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    return j.get_ref<const std::string&>();
}

template <>
inline std::optional<bool> as<bool>(const Json& j) {
    if (!j.is_boolean()) return std::nullopt;
    return j.get<bool>();
}

template <>
inline std::optional<double> as<double>(const Json& j) {
    if (!j.is_number()) return std::nullopt;
    return j.get<double>();
}

template <>
inline std::optional<Date> as<Date>(const Json& j) {
    if (!j.is_string()) return std::nullopt;
    return Iso8601::parse(j.get_ref<const std::string&>());
}

namespace detail {
template <class I>
std::optional<I> integer(const Json& j) {
    static_assert(std::is_integral_v<I>);
    if (j.is_number_unsigned()) {
        const auto v = j.get<std::uint64_t>();
        if (v > static_cast<std::uint64_t>(std::numeric_limits<I>::max())) return std::nullopt;
        return static_cast<I>(v);
    }
    if (j.is_number_integer()) {
        const auto v = j.get<std::int64_t>();
        if constexpr (std::is_unsigned_v<I>) {
            if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<I>::max()) return std::nullopt;
        } else {
            if (v < std::numeric_limits<I>::min() || v > std::numeric_limits<I>::max()) return std::nullopt;
        }
        return static_cast<I>(v);
    }
    if (j.is_number_float()) {
        const double v = j.get<double>();
        if (!std::isfinite(v) || std::trunc(v) != v) return std::nullopt;
        // 2^63 and 2^64 are exactly representable; anything at or past them does not fit.
        if (v < static_cast<double>(std::numeric_limits<I>::min()) ||
            v >= std::ldexp(1.0, std::numeric_limits<I>::digits)) {
            return std::nullopt;
        }
        return static_cast<I>(v);
    }
    return std::nullopt;
}
} // namespace detail

template <>
inline std::optional<std::int64_t> as<std::int64_t>(const Json& j) {
    return detail::integer<std::int64_t>(j);
}
template <>
inline std::optional<std::uint64_t> as<std::uint64_t>(const Json& j) {
    return detail::integer<std::uint64_t>(j);
}
template <>
inline std::optional<int> as<int>(const Json& j) {
    return detail::integer<int>(j);
}
template <>
inline std::optional<std::uint32_t> as<std::uint32_t>(const Json& j) {
    return detail::integer<std::uint32_t>(j);
}

template <class T>
std::optional<T> as(const Json& j) {
    try {
        return j.get<T>();
    } catch (const DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Every element must have the shape; one that does not fails the whole array.
template <class T>
std::optional<std::vector<T>> arrayOf(const Json& j) {
    if (!j.is_array()) return std::nullopt;
    std::vector<T> out;
    out.reserve(j.size());
    for (const auto& element : j) {
        auto value = as<T>(element);
        if (!value) return std::nullopt;
        out.push_back(std::move(*value));
    }
    return out;
}

} // namespace JsonValue

// The value under `key` of an object when present and of the right shape; nothing otherwise
// (also when `object` is not an object). A JSON null counts as absent.
template <class T>
std::optional<T> jsonField(const Json& object, std::string_view key) {
    if (!object.is_object()) return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    return JsonValue::as<T>(*it);
}

// As `jsonField`, but a missing or mis-shaped value throws DecodeError naming the key.
template <class T>
T jsonRequire(const Json& object, std::string_view key) {
    auto value = jsonField<T>(object, key);
    if (!value) throw DecodeError("missing or invalid \"" + std::string(key) + "\"");
    return std::move(*value);
}

// The value under `key` when it is there; nothing when the key is missing or holds null. A value of
// the wrong shape throws DecodeError naming the key: an optional field may be left out, not damaged.
template <class T>
std::optional<T> jsonOptional(const Json& object, std::string_view key) {
    if (!object.is_object()) throw DecodeError("expected an object");
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return std::nullopt;
    auto value = JsonValue::as<T>(*it);
    if (!value) throw DecodeError("invalid \"" + std::string(key) + "\"");
    return value;
}

// An enumeration saved as its raw word: exactly one of `T::fromRaw`'s words, else DecodeError.
template <class T>
T decodeRawWord(const Json& j, std::string_view what) {
    const auto raw = JsonValue::as<std::string>(j);
    const std::optional<T> parsed = raw ? T::fromRaw(*raw) : std::nullopt;
    if (!parsed) throw DecodeError("unknown " + std::string(what));
    return *parsed;
}

[[nodiscard]] inline Json dateJson(Date date) {
    return Iso8601::format(date);
}

} // namespace lumaro
