#pragma once

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace lumaro {

// Where a route sends files.
class Target final {
public:
    enum class Case : std::uint8_t {
        folder,   // that folder
        trash,    // the Trash
        monthly,  // the current month's sub-folder of that folder
        sequence, // one of the numbered folders of a series
    };

    // A series of folders inside `parent`, each named `prefix` + number + `suffix`; with `sub`, the
    // folder at that relative path inside the numbered one.
    struct Sequence {
        std::string parent;
        std::string prefix;
        std::string suffix;
        std::optional<std::string> sub; // absent differs from empty

        bool operator==(const Sequence&) const = default;
    };

    [[nodiscard]] static Target folder(std::string path) { return {Case::folder, std::move(path), {}}; }
    [[nodiscard]] static Target trash() { return {Case::trash, {}, {}}; }
    [[nodiscard]] static Target monthly(std::string path) { return {Case::monthly, std::move(path), {}}; }
    [[nodiscard]] static Target sequence(Sequence series) { return {Case::sequence, {}, std::move(series)}; }

    [[nodiscard]] Case which() const { return case_; }
    // The folder of `folder` and `monthly`; empty for the other cases.
    [[nodiscard]] const std::string& path() const { return path_; }
    // The series of `sequence`; empty fields for the other cases.
    [[nodiscard]] const Sequence& series() const { return series_; }

    [[nodiscard]] bool isTrash() const { return case_ == Case::trash; }

    // Paths compare byte for byte.
    bool operator==(const Target&) const = default;

private:
    Target(Case c, std::string path, Sequence series)
        : case_(c), path_(std::move(path)), series_(std::move(series)) {}

    Case case_;
    std::string path_;
    Sequence series_;
};

} // namespace lumaro

// Saved as an object with exactly one case name as key: {"folder": {"_0": "/home/me/Documents"}},
// {"trash": {}}, {"sequence": {"parent": …, "prefix": …, "suffix": …, "sub": …}} ("sub" only when
// present). Reading throws DecodeError, as for matchers.
template <>
struct nlohmann::adl_serializer<lumaro::Target> {
    static lumaro::Target from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, const lumaro::Target& target);
};
