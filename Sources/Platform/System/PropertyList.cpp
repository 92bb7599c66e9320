/*
 * Converts between property-list bytes and C++ values through libplist. The readers pass their
 * input to parse, which gives an owned tree or null, check the node types and copy the values out,
 * so results outlive the tree. The writers build a tree and hand it to toBinary, which serialises
 * and frees it.
 */
#include "Platform/System/PropertyList.h"

#include <cstdlib>
#include <memory>
#include <plist/plist.h>

namespace lumaro::sys::PropertyList {
namespace {

// Attribute values come from outside; nothing we read legitimately comes near this.
constexpr size_t kMaxBytes = 1 << 20;

struct PlistFree {
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using Node = std::unique_ptr<void, PlistFree>;

Node parse(std::span<const std::uint8_t> bytes) {
    // The upper bound also keeps the size within uint32_t, so the cast below loses nothing.
    if (bytes.empty() || bytes.size() > kMaxBytes) return nullptr;
    plist_t root = nullptr;
    // The result code is not needed: a failed parse leaves root null, and the readers test for
    // that.
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()),
                      &root);
    return Node(root);
}

// Takes ownership of node, so a caller must not touch it afterwards. If nothing is serialised, out
// stays null and length 0, which gives an empty vector.
std::vector<std::uint8_t> toBinary(plist_t node) {
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &out, &length);
    std::vector<std::uint8_t> bytes(out, out + length);
    std::free(out);
    plist_free(node);
    return bytes;
}

} // namespace

std::optional<std::vector<std::string>> stringArray(std::span<const std::uint8_t> bytes) {
    const Node root = parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_ARRAY) return std::nullopt;
    const uint32_t count = plist_array_get_size(root.get());
    std::vector<std::string> values;
    values.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The item is borrowed: root frees it with the whole tree, on the early return too.
        plist_t item = plist_array_get_item(root.get(), i);
        if (!item || plist_get_node_type(item) != PLIST_STRING) return std::nullopt;
        uint64_t length = 0;
        const char* text = plist_get_string_ptr(item, &length);
        values.emplace_back(text ? text : "", text ? static_cast<size_t>(length) : 0);
    }
    return values;
}

std::optional<bool> boolean(std::span<const std::uint8_t> bytes) {
    const Node root = parse(bytes);
    if (!root || plist_get_node_type(root.get()) != PLIST_BOOLEAN) return std::nullopt;
    uint8_t value = 0;
    plist_get_bool_val(root.get(), &value);
    return value != 0;
}

std::vector<std::uint8_t> binaryStringArray(const std::vector<std::string>& values) {
    plist_t array = plist_new_array();
    for (const auto& v : values)
        plist_array_append_item(array, plist_new_string(v.c_str()));
    return toBinary(array);
}

std::vector<std::uint8_t> binaryBoolean(bool value) {
    return toBinary(plist_new_bool(value ? 1 : 0));
}

} // namespace lumaro::sys::PropertyList
