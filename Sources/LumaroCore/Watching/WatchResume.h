#pragma once

#include "LumaroCore/Common/Date.h"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace lumaro {

// Where the event stream stood when the state was saved: the event id to replay from, the volume
// identity of each stream root at the time, and when it was taken. Saved as "resume" in the state.
struct WatchResume {
    std::uint64_t eventID = 0;
    std::map<std::string, std::string> volumes; // stream root path → volume UUID text
    Date at{};

    bool operator==(const WatchResume&) const = default;
};

void to_json(nlohmann::json& j, const WatchResume& resume);
void from_json(const nlohmann::json& j, WatchResume& resume); // all three keys required

} // namespace lumaro
