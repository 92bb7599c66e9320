/*
 * Writes a history entry as a JSON object and reads it back under the same keys. The three path
 * texts go through PathJson in both directions, so a change to how they are stored must be made on
 * both sides. Reading fills the record field by field, so an exception midway leaves the earlier
 * fields already replaced.
 */
#include "LumaroCore/Records/MoveRecord.h"

#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Common/PathJson.h"

namespace lumaro {

void to_json(nlohmann::json& j, const MoveRecord& r) {
    j = Json{{"id", r.id},
             {"toTrash", r.toTrash},
             {"at", dateJson(r.at)},
             {"gate", r.gate},
             {"pathLabel", r.pathLabel},
             {"automatic", r.automatic},
             {"undone", r.undone},
             {"kind", r.kind}};
    PathJson::put(j, "name", r.name);
    PathJson::put(j, "from", r.from);
    PathJson::put(j, "to", r.to);
    // These test whether a value is present, not what it is: an `archived` of false is still
    // written, and so stays distinct from an absent one.
    if (r.routeID) j["routeID"] = *r.routeID;
    if (r.text) j["text"] = *r.text;
    if (r.archived) j["archived"] = *r.archived;
    if (r.fileID) j["fileID"] = *r.fileID;
    if (r.device) j["device"] = *r.device;
    if (r.batchID) j["batchID"] = *r.batchID;
}

void from_json(const nlohmann::json& j, MoveRecord& r) {
    // Refused before any field of `r` is touched.
    if (!j.is_object()) throw DecodeError("expected a history entry object");
    r.id = jsonRequire<Uuid>(j, "id");
    r.name = PathJson::require(j, "name");
    r.from = PathJson::require(j, "from");
    r.to = PathJson::require(j, "to");
    r.toTrash = jsonRequire<bool>(j, "toTrash");
    r.at = jsonRequire<Date>(j, "at");
    r.gate = jsonRequire<std::string>(j, "gate");
    r.pathLabel = jsonRequire<std::string>(j, "pathLabel");
    r.routeID = jsonOptional<Uuid>(j, "routeID");
    r.automatic = jsonRequire<bool>(j, "automatic");
    r.undone = jsonRequire<bool>(j, "undone");
    r.kind = jsonRequire<FileKind>(j, "kind");
    r.text = jsonOptional<std::string>(j, "text");
    r.archived = jsonOptional<bool>(j, "archived");
    r.fileID = jsonOptional<std::uint64_t>(j, "fileID");
    r.device = jsonOptional<std::uint64_t>(j, "device");
    r.batchID = jsonOptional<Uuid>(j, "batchID");
}

} // namespace lumaro
