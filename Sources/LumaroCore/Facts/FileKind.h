#pragma once

#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string_view>

namespace lumaro {

// The kind of a file, saved as its raw word ("video", "image", ...).
class FileKind final {
public:
    enum Value : std::uint8_t { video, image, audio, document, archive, installer, screenshot, other };

    constexpr FileKind(Value value = other) : value_(value) {} // NOLINT: converts like the enum it wraps
    constexpr operator Value() const { return value_; }        // NOLINT: lets `switch` and `==` work

    static constexpr std::array<Value, 8> allCases{video,   image,     audio,      document,
                                                   archive, installer, screenshot, other};

    // Exactly the eight raw words, case-sensitively; anything else is no kind.
    [[nodiscard]] static std::optional<FileKind> fromRaw(std::string_view raw);
    [[nodiscard]] std::string_view rawValue() const;

    // The word the reasons and route labels put in their sentences ("audio file", "file", ...).
    [[nodiscard]] std::string_view noun() const;

    // The kind of a file from its name; `isScreenshot` wins over everything.
    [[nodiscard]] static FileKind of(std::string_view fileName, bool isScreenshot);

    // Installer and archive extensions that decide before the desktop's type database is asked.
    [[nodiscard]] static bool isInstallerExtension(std::string_view lowerExt);
    [[nodiscard]] static bool isArchiveExtension(std::string_view lowerExt);

private:
    Value value_;
};

void to_json(nlohmann::json& j, const FileKind& kind);
void from_json(const nlohmann::json& j, FileKind& kind); // DecodeError for an unknown word

} // namespace lumaro
