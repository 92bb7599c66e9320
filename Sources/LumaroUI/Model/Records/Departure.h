#pragma once

#include "LumaroCore/Common/Uuid.h"
#include "LumaroCore/Facts/FileFacts.h"
#include "LumaroCore/Planning/Proposal.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumaro {

// One file the model knows in this run: waiting for a decision, being moved, moved, or kept where it
// is. Lives in memory only.
struct Departure {
    enum class Status : std::uint8_t {
        boarding, // waiting on the board for a decision
        moving,   // a copy to another drive runs
        departed, // moved; recordID names its history entry
        held,     // kept where it is; also in the saved held set
    };

    // A name clash waiting for the user's answer.
    struct Clash {
        std::optional<std::string>
            directory; // the folder the user chose; absent for the proposal or the archive
        bool archiving = false;

        bool operator==(const Clash&) const = default;
    };

    FileFacts facts;
    std::optional<Proposal> proposal;
    Status status = Status::boarding;
    std::optional<Uuid> recordID;
    std::optional<std::string> text; // recognised in a screenshot
    bool automatic = false;          // moved by an automatic route, not by a decision of the user
    bool archived = false;
    std::optional<std::string> failure; // the sentence of the last failed move
    std::optional<double> progress;     // 0 to 1 while a copy to another drive runs
    std::optional<Clash> clash;

    Departure() = default;
    Departure(FileFacts facts, std::optional<Proposal> proposal, Status status, std::optional<Uuid> recordID,
              std::optional<std::string> text, bool automatic);

    [[nodiscard]] std::uint64_t id() const { return facts.fileID; }
    // The name the file has once moved: the proposal's new name when it renames the file.
    [[nodiscard]] std::string name() const;
    [[nodiscard]] bool isUnsorted() const { return !proposal.has_value(); }

    bool operator==(const Departure&) const = default;
};

} // namespace lumaro
