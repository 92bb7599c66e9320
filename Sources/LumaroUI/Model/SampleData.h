#pragma once

#include "LumaroCore/Records/MoveRecord.h"
#include "LumaroCore/Records/Route.h"
#include "LumaroUI/Model/Records/Departure.h"

#include <memory>
#include <string>
#include <vector>

namespace lumaro {

class AppModel;

// Invented files, moves and routes of a person who makes videos: what the demonstration shows and
// what the README's pictures are taken of. Every path lies under a home folder that need not exist;
// nothing here reads or writes the disk.
namespace SampleData {

inline const std::string home = "/home/you";

// The sites the sample downloads came from; reserved domains, so no address leads anywhere.
inline const std::string footageSite = "footage.example";
inline const std::string musicSite = "beats.test";

// Seven files waiting in Downloads, oldest first, each arrived a fixed time before the call.
[[nodiscard]] std::vector<Departure> departures();
// Seven moves, oldest first, each a fixed time before the call; two automatic, two screenshots with
// their recognised text.
[[nodiscard]] std::vector<MoveRecord> history();
// Seven routes made at the moment of the call: learned ones, one automatic, and two built in.
[[nodiscard]] std::vector<Route> routes();

// A model of the sample home holding all of the above, welcomed, with three tags up. It has no store
// and no journal file and inert effects, so it never saves and never reaches the desktop; it owns its
// clock, timers and worker threads. Main thread.
[[nodiscard]] std::unique_ptr<AppModel> model();

} // namespace SampleData
} // namespace lumaro
