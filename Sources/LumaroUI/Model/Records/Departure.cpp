/*
 * Fills in a new entry and works out the name the file ends up with.
 */
#include "LumaroUI/Model/Records/Departure.h"

#include <utility>

namespace lumaro {

Departure::Departure(FileFacts facts, std::optional<Proposal> proposal, Status status,
                     std::optional<Uuid> recordID, std::optional<std::string> text, bool automatic)
    : facts(std::move(facts)), proposal(std::move(proposal)), status(status), recordID(recordID),
      text(std::move(text)), automatic(automatic) {}

std::string Departure::name() const {
    // Without a proposal, or with one that keeps the name, the file's own name stands.
    if (proposal && proposal->newName) return *proposal->newName;
    return facts.name();
}

} // namespace lumaro
