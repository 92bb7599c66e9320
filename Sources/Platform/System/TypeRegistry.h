#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumaro::sys {

// The broad families a file type can belong to. A type belongs to a family when it, or one of the
// types it is a kind of, is the family's type; families that the MIME database has no common parent
// for (archives, presentations, spreadsheets, composite documents) come from our own table.
enum class TypeFamily {
    movie,
    video,
    image,
    audio,
    archive,
    pdf,
    text,
    presentation,
    spreadsheet,
    compositeContent,
    rtf
};

// The desktop's file types, from the shared MIME database (globs2, subclasses and aliases under each
// "mime" folder of the XDG data folders). Read once, then answered from memory; safe across threads
// once built.
class TypeRegistry final {
public:
    // The registry of the XDG data folders of this session.
    static const TypeRegistry& shared();

    // A registry over the given "mime" folders, most important first (tests).
    explicit TypeRegistry(const std::vector<std::string>& mimeFolders);

    // The MIME type that the database gives to names ending in "." + `extension` (any case), or nothing.
    [[nodiscard]] std::optional<std::string> typeForExtension(std::string_view extension) const;

    // The type itself followed by every type it is a kind of, nearest first, without repeats.
    [[nodiscard]] std::vector<std::string> lineage(const std::string& type) const;

    [[nodiscard]] bool conforms(const std::string& type, TypeFamily family) const;

    // The XDG "mime" folders of this session, most important first.
    static std::vector<std::string> defaultMimeFolders();

private:
    struct Glob {
        int weight = 0;
        std::string type;
    };
    // What a type or one of its ancestors is, for telling its families.
    enum class Mark {
        video,
        image,
        audio,
        archive,
        pdf,
        plainText,
        presentation,
        spreadsheet,
        composite,
        rtf
    };

    void readFolder(const std::string& folder);
    [[nodiscard]] std::string resolveAlias(const std::string& type) const;
    [[nodiscard]] std::vector<std::string> parentsOf(const std::string& type) const;
    [[nodiscard]] static unsigned ownMarks(const std::string& type);
    // The marks of `type` and all its ancestors; `known` keeps those worked out, across calls.
    [[nodiscard]] unsigned marks(const std::string& type,
                                 std::unordered_map<std::string, unsigned>& known) const;
    [[nodiscard]] static bool computeConforms(unsigned marks, TypeFamily family);

    std::unordered_map<std::string, Glob> byExtension_;
    std::unordered_map<std::string, std::vector<std::string>> parents_;
    std::unordered_map<std::string, std::string> aliases_;
    // Family bits of every type an extension maps to, worked out once so a lookup costs no walk.
    std::unordered_map<std::string, unsigned> families_;
};

} // namespace lumaro::sys
