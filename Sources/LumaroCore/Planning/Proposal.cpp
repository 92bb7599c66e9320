/*
 * Builds the Trash form of a proposal, converts proposals to and from JSON, and hashes them.
 * Optional fields are left out of the JSON when absent and read back as absent, so both directions
 * must treat the same fields as optional.
 */
#include "LumaroCore/Planning/Proposal.h"

#include "LumaroCore/Common/Json.h"

namespace lumaro {

// The directory stays empty, so code that handles a proposal has to look at isTrash before using
// the path.
Proposal Proposal::trash(std::string reason, std::optional<Uuid> routeID) {
    return Proposal{.directory = {},
                    .isTrash = true,
                    .gate = "Trash",
                    .pathLabel = "Trash",
                    .reason = std::move(reason),
                    .routeID = routeID,
                    .createsFolder = false,
                    .newName = std::nullopt,
                    .sequenceKey = std::nullopt,
                    .sequenceNumber = std::nullopt};
}

void to_json(nlohmann::json& j, const Proposal& p) {
    j = Json{{"directory", p.directory}, {"isTrash", p.isTrash}, {"gate", p.gate},
             {"pathLabel", p.pathLabel}, {"reason", p.reason},   {"createsFolder", p.createsFolder}};
    if (p.routeID) j["routeID"] = *p.routeID;
    if (p.newName) j["newName"] = *p.newName;
    if (p.sequenceKey) j["sequenceKey"] = *p.sequenceKey;
    if (p.sequenceNumber) j["sequenceNumber"] = *p.sequenceNumber;
}

void from_json(const nlohmann::json& j, Proposal& p) {
    // Checked first so that a value of another type is reported as such, not as a missing field.
    if (!j.is_object()) throw DecodeError("expected a proposal object");
    p.directory = jsonRequire<std::string>(j, "directory");
    p.isTrash = jsonRequire<bool>(j, "isTrash");
    p.gate = jsonRequire<std::string>(j, "gate");
    p.pathLabel = jsonRequire<std::string>(j, "pathLabel");
    p.reason = jsonRequire<std::string>(j, "reason");
    p.routeID = jsonOptional<Uuid>(j, "routeID");
    p.createsFolder = jsonRequire<bool>(j, "createsFolder");
    p.newName = jsonOptional<std::string>(j, "newName");
    p.sequenceKey = jsonOptional<std::string>(j, "sequenceKey");
    p.sequenceNumber = jsonOptional<std::int64_t>(j, "sequenceNumber");
}

} // namespace lumaro

namespace {

// Folding in the shifted seed makes the order of fields matter. With a plain XOR the gate and path
// label of a Trash proposal, both "Trash", would cancel out.
void mix(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

template <class T>
std::size_t hashOf(const std::optional<T>& value) {
    // An absent value adds a fixed nonzero number, so it still changes the seed.
    return value ? std::hash<T>{}(*value) : 0x51ed27u;
}

} // namespace

std::size_t std::hash<lumaro::Proposal>::operator()(const lumaro::Proposal& p) const noexcept {
    // Covers the same ten fields as the defaulted equality. Hashing anything that equality ignores
    // would give equal proposals different hashes.
    const std::hash<std::string> text;
    std::size_t seed = text(p.directory);
    mix(seed, std::hash<bool>{}(p.isTrash));
    mix(seed, text(p.gate));
    mix(seed, text(p.pathLabel));
    mix(seed, text(p.reason));
    mix(seed, hashOf(p.routeID));
    mix(seed, std::hash<bool>{}(p.createsFolder));
    mix(seed, hashOf(p.newName));
    mix(seed, hashOf(p.sequenceKey));
    mix(seed, hashOf(p.sequenceNumber));
    return seed;
}
