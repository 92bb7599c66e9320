#pragma once

#include "LumaroCore/Common/Uuid.h"

#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace lumaro {

// Where one file belongs according to the routes, and why.
struct Proposal {
    std::string directory; // absolute; empty for the Trash
    bool isTrash = false;
    std::string gate;      // short name on tags and board rows
    std::string pathLabel; // "Documents › Finance", or "Trash"
    std::string reason;
    std::optional<Uuid> routeID;
    bool createsFolder = false;             // nothing is at `directory` yet
    std::optional<std::string> newName;     // absent keeps the file's name
    std::optional<std::string> sequenceKey; // the numbered series this file joins
    std::optional<std::int64_t> sequenceNumber;

    [[nodiscard]] static Proposal trash(std::string reason, std::optional<Uuid> routeID);

    bool operator==(const Proposal&) const = default;
};

void to_json(nlohmann::json& j, const Proposal& proposal); // absent fields are left out
// The six fields that are never absent are required; unknown keys are ignored. Throws DecodeError.
void from_json(const nlohmann::json& j, Proposal& proposal);

} // namespace lumaro

template <>
struct std::hash<lumaro::Proposal> {
    std::size_t operator()(const lumaro::Proposal& proposal) const noexcept;
};
