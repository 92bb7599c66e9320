/*
 * Builds an invented desktop state from fixed tables: files waiting in Downloads, past moves and
 * routes, and then a working model filled with them. The files and moves carry ages in seconds,
 * counted back from one clock reading per call, so the gaps between entries stay exact while the
 * dates follow the call. Small helpers keep a folder's path and its shown label in step, in both
 * directions. The model runs on a clock, scheduler and executor made here, which it comes to own
 * before the lists are loaded.
 */
#include "LumaroUI/Model/SampleData.h"

#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/Seams/QtScheduler.h"
#include "LumaroUI/Model/Seams/ThreadPoolExecutor.h"

#include <string_view>

namespace lumaro::SampleData {
namespace {

// In bytes; departures() gives this one size to each waiting file.
constexpr std::int64_t kSize = 48'000'000;
// Reads `home` during static initialisation, which works because that inline variable is defined
// earlier, in the header, and so is ready first.
const std::string kDownloads = home + "/Downloads";

// "YouTube/Footage" → "YouTube › Footage"
std::string labelOf(std::string_view relative) {
    std::string label;
    // Goes byte by byte; in UTF-8 a slash byte never occurs inside a longer character, so other
    // letters pass through whole.
    for (const char c : relative)
        label += c == '/' ? std::string(" › ") : std::string(1, c);
    return label;
}

// The folder path a label names below the home: "YouTube › Music" → "/home/you/YouTube/Music".
std::string folderOf(std::string_view label) {
    // The inverse of labelOf. In "YouTube › Music" the separator starts at byte 7; it shrinks to
    // one slash there, and the search goes on from byte 8.
    std::string relative(label);
    for (std::size_t at = relative.find(" › "); at != std::string::npos; at = relative.find(" › ", at + 1))
        relative.replace(at, std::string_view(" › ").size(), "/");
    return home + "/" + relative;
}

// Path and label both come from `relative`, so they cannot disagree: "YouTube/Footage" gives
// "/home/you/YouTube/Footage" and "YouTube › Footage". Pass it with slashes and no leading one.
// Without `newName` the file keeps its name.
Proposal toFolder(std::string_view relative, std::string gate, std::string reason, bool createsFolder,
                  std::optional<std::string> newName = std::nullopt) {
    Proposal p;
    p.directory = home + "/" + std::string(relative);
    p.gate = std::move(gate);
    p.pathLabel = labelOf(relative);
    p.reason = std::move(reason);
    p.createsFolder = createsFolder;
    p.newName = std::move(newName);
    return p;
}

// One row of the table in departures(). An empty `whereFrom` means no known download address, and
// no proposal makes the file unsorted.
struct Waiting {
    std::string name;
    std::uint64_t id;
    FileKind kind;
    std::vector<std::string> whereFrom;
    std::int64_t secondsAgo;
    std::optional<Proposal> proposal;
};

// One row of the table in history(). The destination is stored only as its label, and folderOf
// turns that back into a path. `text` is set just for the screenshots.
struct Moved {
    std::string name;
    std::string pathLabel;
    std::string gate;
    FileKind kind;
    std::int64_t secondsAgo;
    bool automatic;
    std::optional<std::string> text;
};

// Owns what a stand-alone model runs on. As the model's child it goes only after the model's own
// members, whose timers still cancel through the scheduler.
class Seams final : public QObject {
public:
    // Members are destroyed in reverse order, so the executor goes first, while the scheduler and
    // the clock still exist.
    SystemTime clock;
    QtScheduler scheduler;
    ThreadPoolExecutor executor{1, 1};
};

} // namespace

std::vector<Departure> departures() {
    const Date now = lumaro::now();
    const std::vector<std::string> footage{"https://" + footageSite + "/download/city-night-timelapse.mp4",
                                           "https://" + footageSite + "/clips/city-night-timelapse"};
    // Both videos from the footage site get a copy of this proposal, so they point to the same
    // folder for the same reason.
    const Proposal toFootage =
        toFolder("YouTube/Footage", "Footage", "From " + footageSite + " · 9 times", false);

    // Keep the rows oldest first, as nothing sorts them: the ages fall from 18,000 seconds, five
    // hours, to 120, two minutes. The ids are picked by hand and must stay distinct; model()
    // refers to 1, 2 and 7.
    const std::vector<Waiting> files{
        {"Figma-1.42.AppImage",
         6,
         FileKind::installer,
         {},
         18'000,
         Proposal::trash("Figma is already installed · 412 MB", std::nullopt)},
        {"Screenshot from 2026-10-12 13-58-02.png",
         5,
         FileKind::screenshot,
         {},
         3'720,
         toFolder("Pictures/Screenshots/2026-10", "Screenshots", "Screenshot of YouTube Studio", false,
                  "YouTube Studio — Oct 12 at 13.58.02.png")},
        {"city-night-timelapse.mp4", 4, FileKind::video, footage, 780, toFootage},
        {"ocean-drone-4k.mp4", 3, FileKind::video, footage, 720, toFootage},
        {"contract-final-v2.pdf", 7, FileKind::document, {}, 480, std::nullopt},
        {"thumbnail-v3.png",
         2,
         FileKind::image,
         {},
         120,
         toFolder("YouTube/Episode 15/Thumbnail", "Episode 15", "Arrived with the rest of Episode 15", true)},
        {"why-i-quit-final.mp4",
         1,
         FileKind::video,
         {},
         120,
         toFolder("YouTube/Episode 15/Video", "Episode 15", "Episode 14 already has a video → new Episode 15",
                  true)},
    };

    std::vector<Departure> all;
    all.reserve(files.size());
    for (const Waiting& file : files) {
        // The path is the Downloads folder plus the name; no file is looked up, so the id and size
        // come from the tables rather than the disk.
        FileFacts facts{.path = kDownloads + "/" + file.name,
                        .fileID = file.id,
                        .size = kSize,
                        .kind = file.kind,
                        .whereFrom = file.whereFrom,
                        .arrivedAt = now - std::chrono::seconds(file.secondsAgo)};
        // All of them are still undecided, so they have no history entry, no recognised text and
        // no automatic route behind them.
        all.emplace_back(std::move(facts), file.proposal, Departure::Status::boarding, std::nullopt,
                         std::nullopt, false);
    }
    return all;
}

std::vector<MoveRecord> history() {
    const Date now = lumaro::now();
    const std::string screenshots = "Pictures › Screenshots › 2026-10";
    // Oldest first again, from 180,000 seconds, or 50 hours, down to 5,400, or 90 minutes. The two
    // moves of Episode 14 share the age 93,600, so they happened at the same moment, 26 hours ago.
    const std::vector<Moved> moves{
        {"invoice-october.pdf", "Documents › Finance", "Finance", FileKind::document, 180'000, false, {}},
        {"thumbnail-ep14.png",
         "YouTube › Episode 14 › Thumbnail",
         "Episode 14",
         FileKind::image,
         93'600,
         false,
         {}},
        {"why-i-quit-rough.mp4",
         "YouTube › Episode 14 › Video",
         "Episode 14",
         FileKind::video,
         93'600,
         false,
         {}},
        {"Chromium — Oct 11 at 18.20.44.png", screenshots, "Screenshots", FileKind::screenshot, 72'000, false,
         "Error 402 payment_required — Your card was declined. Try a different card."},
        {"whoosh-transition-03.wav", "YouTube › Music", "Music", FileKind::audio, 32'400, true, {}},
        {"Beats-lofi-beat-07.wav", "YouTube › Music", "Music", FileKind::audio, 10'800, true, {}},
        {"Firefox — Oct 12 at 09.47.10.png", screenshots, "Screenshots", FileKind::screenshot, 5'400, false,
         "Flight confirmation · Booking reference R4M9TZ · Yerevan to Paris"},
    };

    std::vector<MoveRecord> all;
    all.reserve(moves.size());
    for (const Moved& move : moves) {
        // The first row goes from "/home/you/Downloads/invoice-october.pdf" to
        // "/home/you/Documents/Finance/invoice-october.pdf". Ids are drawn anew, so records from
        // two calls do not compare equal. With no batch id, each move stands alone.
        all.push_back(MoveRecord{.id = Uuid::random(),
                                 .name = move.name,
                                 .from = kDownloads + "/" + move.name,
                                 .to = folderOf(move.pathLabel) + "/" + move.name,
                                 .toTrash = false,
                                 .at = now - std::chrono::seconds(move.secondsAgo),
                                 .gate = move.gate,
                                 .pathLabel = move.pathLabel,
                                 .routeID = std::nullopt,
                                 .automatic = move.automatic,
                                 .undone = false,
                                 .kind = move.kind,
                                 .text = move.text,
                                 .archived = std::nullopt,
                                 .fileID = std::nullopt,
                                 .device = std::nullopt,
                                 .batchID = std::nullopt});
    }
    return all;
}

std::vector<Route> routes() {
    const Date now = lumaro::now();
    const std::string youTube = home + "/YouTube";
    // Fills in what the sample routes have in common: a fresh id, the shared creation time and no
    // last use. `now` is captured by value.
    const auto route = [now](Matcher matcher, Target target, RouteMode mode, std::int64_t uses,
                             std::int64_t corrections, bool builtIn) {
        return Route{.id = Uuid::random(),
                     .matcher = std::move(matcher),
                     .target = std::move(target),
                     .mode = mode,
                     .uses = uses,
                     .corrections = corrections,
                     .createdAt = now,
                     .lastUsedAt = std::nullopt,
                     .builtIn = builtIn};
    };
    // After the mode come the uses, then the corrections, then whether the route is built in: the
    // pdf route has 2 uses and 1 correction. The 9 uses of the footage route match the "9 times"
    // in the reason departures() gives, so change both together.
    return {
        route(Matcher::sequence(FileKind::video),
              Target::sequence({youTube, "Episode ", "", std::string("Video")}), RouteMode::ask, 3, 0, false),
        route(Matcher::sequence(FileKind::image),
              Target::sequence({youTube, "Episode ", "", std::string("Thumbnail")}), RouteMode::ask, 3, 0,
              false),
        route(Matcher::host(footageSite), Target::folder(youTube + "/Footage"), RouteMode::ask, 9, 0, false),
        route(Matcher::host(musicSite), Target::folder(youTube + "/Music"), RouteMode::automatic, 14, 0,
              false),
        route(Matcher::ext("pdf"), Target::folder(home + "/Documents/Finance"), RouteMode::ask, 2, 1, false),
        route(Matcher::screenshot(), Target::monthly(home + "/Pictures/Screenshots"), RouteMode::ask, 31, 0,
              true),
        route(Matcher::installedApp(), Target::trash(), RouteMode::ask, 2, 0, true),
    };
}

std::unique_ptr<AppModel> model() {
    // Held here until the model exists, so it is freed if building the model throws.
    auto seams = std::make_unique<Seams>();
    // Only home, data and trash are given; the settings and scratch folders stay empty, so no
    // browser's download records are read.
    AppModelSetup setup{.folders = {home, home + "/.local/share/Lumaro", home + "/.local/share/Trash"},
                        .store = nullptr,
                        .effects = Effects::none(),
                        .state = LumaroState::fresh(home),
                        .installed = InstalledApps(),
                        .journal = nullptr,
                        .recognizer = {}};
    auto made = std::make_unique<AppModel>(ModelSeams{seams->clock, seams->scheduler, seams->executor},
                                           std::move(setup));
    // The model was built on references to these three members, so they must live as long as it
    // does. From here on the model is their only owner, and deleting it deletes them too.
    seams.release()->setParent(made.get());
    // The numbers are file ids from departures(): the finished video, the thumbnail and the
    // contract. An id changed in that table has to change here as well.
    made->loadPreview(departures(), {1, 2, 7}, history(), routes());
    return made;
}

} // namespace lumaro::SampleData
