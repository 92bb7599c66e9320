/*
 * Turns a WatchResume into a JSON object and back, refusing input whose "volumes" is not an object
 * of strings.
 */
#include "LumaroCore/Watching/WatchResume.h"

#include "LumaroCore/Common/Json.h"

namespace lumaro {

void to_json(nlohmann::json& j, const WatchResume& r) {
    j = Json{{"eventID", r.eventID}, {"volumes", r.volumes}, {"at", dateJson(r.at)}};
}

void from_json(const nlohmann::json& j, WatchResume& r) {
    r.eventID = jsonRequire<std::uint64_t>(j, "eventID");
    const auto volumes = jsonField<Json>(j, "volumes");
    if (!volumes || !volumes->is_object()) throw DecodeError("missing or invalid \"volumes\"");
    // The target may hold earlier entries, and emplace would keep the old identity of a path
    // already there.
    r.volumes.clear();
    for (const auto& [path, uuid] : volumes->items()) {
        if (!uuid.is_string()) throw DecodeError("invalid volume identity for " + path);
        r.volumes.emplace(path, uuid.get<std::string>());
    }
    r.at = jsonRequire<Date>(j, "at");
}

} // namespace lumaro
