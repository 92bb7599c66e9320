#pragma once

#include "LumaroCore/Common/Date.h"
#include "LumaroCore/Facts/FileKind.h"
#include "LumaroCore/Common/Uuid.h"

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace lumaro {

// One entry of the history of moves, with what undo needs to find the file and put it back.
struct MoveRecord {
    Uuid id;
    std::string name; // the file's name where the move left it
    std::string from; // where it was; undo puts it back into this folder under this name
    std::string to;   // where it is now (inside the Trash for a move there)
    bool toTrash = false;
    Date at{};
    std::string gate;      // short name of the destination
    std::string pathLabel; // "Documents › Finance"
    std::optional<Uuid> routeID;
    bool automatic = false;
    bool undone = false;
    FileKind kind = FileKind::other;
    std::optional<std::string> text; // read from a screenshot, for the history search
    std::optional<bool> archived;
    // The moved file's identity at `to`; undo trusts it only when both are present.
    std::optional<std::uint64_t> fileID;
    std::optional<std::uint64_t> device;
    std::optional<Uuid> batchID; // several files moved by one command

    bool operator==(const MoveRecord&) const = default;
};

void to_json(nlohmann::json& j, const MoveRecord& record); // absent fields are left out
// Missing or null optional fields are absent. A missing required key, a value of the wrong type
// under any key, or an unknown kind throws DecodeError for the whole record.
void from_json(const nlohmann::json& j, MoveRecord& record);

} // namespace lumaro
