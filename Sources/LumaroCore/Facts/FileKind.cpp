/*
 * Sorts files into a fixed set of kinds by name, and translates kinds to and from their stored
 * words. A screenshot flag from the caller decides first, then two built-in extension lists, and
 * only then the system's type registry, with "other" for whatever is left. The stored words serve
 * JSON in both directions, while the nouns are separate.
 */
#include "LumaroCore/Facts/FileKind.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Common/Text.h"
#include "Platform/System/TypeRegistry.h"

#include <algorithm>

namespace lumaro {
namespace {

// The position of each word is cast to the enum's value and back, so the order here must follow
// the enum's numbering. A changed word would make already stored JSON fail to decode.
constexpr std::array<std::string_view, 8> kRaw{"video",   "image",     "audio",      "document",
                                               "archive", "installer", "screenshot", "other"};
// Indexed by the same value as kRaw, so both lists must keep the same order.
constexpr std::array<std::string_view, 8> kNoun{"video",   "image",     "audio file", "document",
                                                "archive", "installer", "screenshot", "file"};

// Package formats of this desktop count as installers, beside the disk images and packages of another.
constexpr std::array<std::string_view, 8> kInstallerExtensions{"dmg", "pkg",      "mpkg",       "deb",
                                                               "rpm", "appimage", "flatpakref", "snap"};
constexpr std::array<std::string_view, 8> kArchiveExtensions{"zip", "rar", "7z",  "tar",
                                                             "gz",  "tgz", "bz2", "xz"};

template <size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

std::optional<FileKind> FileKind::fromRaw(std::string_view raw) {
    for (size_t i = 0; i < kRaw.size(); ++i) {
        // The match is exact: "Video" is not "video" and gives nothing.
        if (kRaw[i] == raw) return FileKind(static_cast<Value>(i));
    }
    return std::nullopt;
}

std::string_view FileKind::rawValue() const {
    return kRaw[value_];
}

std::string_view FileKind::noun() const {
    return kNoun[value_];
}

// The caller must lower-case the extension first: "DMG" would not be found.
bool FileKind::isInstallerExtension(std::string_view lowerExt) {
    return contains(kInstallerExtensions, lowerExt);
}
bool FileKind::isArchiveExtension(std::string_view lowerExt) {
    return contains(kArchiveExtensions, lowerExt);
}

FileKind FileKind::of(std::string_view fileName, bool isScreenshot) {
    // The flag outranks the extension, so a flagged "shot.png" is a screenshot and not an image.
    if (isScreenshot) return screenshot;
    const std::string ext = Text::lowercased(Paths::extension(fileName));
    // The built-in lists come before the registry, so these extensions get the same kind whatever
    // types the system knows.
    if (isInstallerExtension(ext)) return installer;
    if (isArchiveExtension(ext)) return archive;
    if (ext.empty()) return other;

    using sys::TypeFamily;
    const auto& registry = sys::TypeRegistry::shared();
    const auto type = registry.typeForExtension(ext);
    if (!type) return other;
    auto is = [&](TypeFamily family) { return registry.conforms(*type, family); };
    // A type may conform to several families and the first match wins, so an image type that is
    // also text comes out as an image. Moving the document test up would change that.
    if (is(TypeFamily::movie) || is(TypeFamily::video)) return video;
    if (is(TypeFamily::image)) return image;
    if (is(TypeFamily::audio)) return audio;
    if (is(TypeFamily::archive)) return archive;
    if (is(TypeFamily::pdf) || is(TypeFamily::text) || is(TypeFamily::presentation) ||
        is(TypeFamily::spreadsheet) || is(TypeFamily::compositeContent) || is(TypeFamily::rtf)) {
        return document;
    }
    return other;
}

void to_json(nlohmann::json& j, const FileKind& kind) {
    j = std::string(kind.rawValue());
}

void from_json(const nlohmann::json& j, FileKind& kind) {
    if (!j.is_string()) throw DecodeError("expected a kind word");
    const auto parsed = FileKind::fromRaw(j.get_ref<const std::string&>());
    if (!parsed) throw DecodeError("unknown kind \"" + j.get<std::string>() + "\"");
    // Assigned only after both checks, so a failed decode leaves the caller's kind as it was.
    kind = *parsed;
}

} // namespace lumaro
