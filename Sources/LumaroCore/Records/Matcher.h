#pragma once

#include "LumaroCore/Facts/FileKind.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace lumaro {

// Which files a route is for. How a matcher is tested against a file is the planner's business.
class Matcher final {
public:
    enum class Case : std::uint8_t {
        host, // downloaded from this registrable domain
        ext,  // this file name extension, without the dot
        kind, // any file of this kind
        screenshot,
        installedApp,    // installers of applications already installed
        sequence,        // files of this kind that belong to a numbered series of folders
        duplicate,       // duplicate downloads of a file still there
        unpackedArchive, // archives already unpacked beside themselves
    };

    [[nodiscard]] static Matcher host(std::string domain) { return {Case::host, std::move(domain), {}}; }
    [[nodiscard]] static Matcher ext(std::string extension) { return {Case::ext, std::move(extension), {}}; }
    [[nodiscard]] static Matcher kind(FileKind kind) { return {Case::kind, {}, kind}; }
    [[nodiscard]] static Matcher screenshot() { return Matcher(Case::screenshot); }
    [[nodiscard]] static Matcher installedApp() { return Matcher(Case::installedApp); }
    [[nodiscard]] static Matcher sequence(FileKind kind) { return {Case::sequence, {}, kind}; }
    [[nodiscard]] static Matcher duplicate() { return Matcher(Case::duplicate); }
    [[nodiscard]] static Matcher unpackedArchive() { return Matcher(Case::unpackedArchive); }

    [[nodiscard]] Case which() const { return case_; }
    // The domain of `host`, the extension of `ext`; empty for the other cases.
    [[nodiscard]] const std::string& text() const { return text_; }
    // The kind of `kind` and `sequence`; `other` for the other cases.
    [[nodiscard]] FileKind fileKind() const { return kind_; }

    // Same case and equal payload; texts compare by canonical equivalence.
    bool operator==(const Matcher& other) const;

private:
    explicit Matcher(Case c) : case_(c) {}
    Matcher(Case c, std::string text, FileKind kind) : case_(c), text_(std::move(text)), kind_(kind) {}

    Case case_;
    std::string text_;
    FileKind kind_ = FileKind::other;
};

} // namespace lumaro

// Saved as an object with exactly one case name as key: {"ext": {"_0": "pdf"}}, {"screenshot": {}}.
// Reading throws DecodeError; with no case name or several, the message is
// "Invalid number of keys found, expected one.".
template <>
struct nlohmann::adl_serializer<lumaro::Matcher> {
    static lumaro::Matcher from_json(const nlohmann::json& j);
    static void to_json(nlohmann::json& j, const lumaro::Matcher& matcher);
};
