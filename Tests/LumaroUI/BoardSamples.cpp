/*
 * Builds a repeatable board for the UI tests. BoardModel wraps an AppModel around the kit's
 * virtual time, executor and effects, and the free functions make departures, history and routes.
 * They use the BoardModel only to date entries through ago and install nothing: the caller passes
 * each list to the matching setter. Paths hang off the one home constant, so labels and folders
 * agree, while record and route ids are random and differ from call to call.
 */
#include "BoardSamples.h"

#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Facts/Paths.h"

namespace lumaro::test {

// The kit's folders are used with their home replaced by the fixed one, which the samples also
// build on. The state must be complete before it is moved into the setup; later changes go through
// the setters.
BoardModel::BoardModel() {
    LumaroState state = LumaroState::fresh(home);
    state.welcomed = true;
    UserFolders folders = kit.home.folders();
    folders.home = home;
    AppModelSetup setup{folders, nullptr, kit.effects.effects(), std::move(state), InstalledApps(),
                        nullptr, {}};
    // The same virtual clock goes in twice, and ago reads it too, so the model and the samples
    // agree on the present moment.
    model_ = std::make_unique<AppModel>(ModelSeams{kit.time, kit.time, kit.executor}, std::move(setup));
}

BoardModel::~BoardModel() {
    // Member destruction would also drop the model before the kit, but with no delivery in
    // between. Resetting it by hand lets deliver run once the model is gone and while the kit
    // still exists.
    model_.reset();
    ManualExecutor::deliver();
}

Date BoardModel::ago(std::int64_t seconds) const {
    return kit.time.now() - std::chrono::seconds(seconds);
}

void BoardModel::setDepartures(std::vector<Departure> departures) {
    AppModelTestAccess::setDepartures(*model_, std::move(departures));
}

void BoardModel::setHistory(std::vector<MoveRecord> history) {
    // The callback moves the list out of the parameter, so it is good for one run and must run
    // before this call returns. setRoutes works the same way.
    AppModelTestAccess::editState(*model_, [&](LumaroState& s) { s.history = std::move(history); });
}

void BoardModel::setRoutes(std::vector<Route> routes) {
    AppModelTestAccess::editState(*model_, [&](LumaroState& s) { s.routes = std::move(routes); });
}

Departure waitingFile(std::uint64_t id, const std::string& name, FileKind kind, std::int64_t size,
                      Date arrived, std::optional<Proposal> proposal, std::optional<std::string> host) {
    FileFacts f = facts(home + "/Downloads/" + name, id, arrived);
    f.kind = kind;
    f.size = size;
    if (host) {
        f.whereFrom = {"https://www." + *host + "/files/" + name, "https://www." + *host + "/"};
    }
    // Every file starts as boarding; sampleDepartures then sets another status, a failure, a clash
    // or progress on the result.
    return Departure(std::move(f), std::move(proposal), Departure::Status::boarding, std::nullopt,
                     std::nullopt, false);
}

Route makeRoute(Matcher matcher, Target target, RouteMode mode, std::int64_t uses, std::int64_t corrections,
                bool builtIn) {
    // The random id makes two calls with equal arguments give different routes. createdAt is a
    // default Date until the caller sets it, as sampleRoutes does for its learned routes.
    return Route{.id = Uuid::random(),
                 .matcher = std::move(matcher),
                 .target = std::move(target),
                 .mode = mode,
                 .uses = uses,
                 .corrections = corrections,
                 .createdAt = Date{},
                 .lastUsedAt = std::nullopt,
                 .builtIn = builtIn};
}

// The gate and label are derived from the full directory, so they cannot drift from it:
// Documents/Finance/Invoices gives the gate Invoices.
Proposal proposalTo(const std::string& relativeFolder, const std::string& reason) {
    Proposal p;
    p.directory = Paths::appending(home, relativeFolder);
    p.gate = Paths::lastComponent(p.directory);
    p.pathLabel = PathLabel::make(p.directory, home);
    p.reason = reason;
    return p;
}

// Nothing here sorts, so entries must be added by falling age, from 3 hours down to 30 seconds.
// Proposals are passed by value, which lets invoices serve three files and photos two.
std::vector<Departure> sampleDepartures(const BoardModel& b) {
    // Oldest first, as the model keeps them; the board shows them newest first.
    Proposal invoices = proposalTo("Documents/Finance/Invoices", "from billing.example");
    Proposal newFolder = proposalTo("Documents/Travel/2026 Lisbon", "like your other trip bookings");
    newFolder.createsFolder = true;
    Proposal photos = proposalTo("Pictures/Phone", "photos go here");
    Proposal music = proposalTo("Music/Downloads", "audio files go here");
    Proposal trash = Proposal::trash("a copy of setup.deb is still in Downloads", std::nullopt);
    trash.gate = "Trash";
    trash.pathLabel = "Trash";

    std::vector<Departure> all;
    Departure song =
        waitingFile(101, "field-recording.flac", FileKind::audio, 48'200'000, b.ago(3 * 3600), music);
    song.status = Departure::Status::departed;
    // A fresh id, so it leads to no record in sampleHistory.
    song.recordID = Uuid::random();
    all.push_back(song);
    all.push_back(waitingFile(102, "setup (1).deb", FileKind::installer, 88'400'000, b.ago(2 * 3600), trash));
    Departure statement = waitingFile(103, "statement-2026-11.pdf", FileKind::document, 312'000,
                                      b.ago(95 * 60), invoices, "bank.example");
    statement.failure = "“Invoices” is full. Free some space and try again.";
    all.push_back(statement);
    Departure clash = waitingFile(104, "invoice-4471.pdf", FileKind::document, 96'500, b.ago(50 * 60),
                                  invoices, "billing.example");
    clash.clash = Departure::Clash{};
    all.push_back(clash);
    all.push_back(
        waitingFile(105, "notes from the call.txt", FileKind::other, 2'400, b.ago(40 * 60), std::nullopt));
    Departure video =
        waitingFile(106, "VID_20261212_1402.mp4", FileKind::video, 1'240'000'000, b.ago(20 * 60), photos);
    video.status = Departure::Status::moving;
    video.progress = 0.42;
    all.push_back(video);
    all.push_back(waitingFile(107, "boarding-pass-LIS.pdf", FileKind::document, 184'000, b.ago(12 * 60),
                              newFolder, "airline.example"));
    all.push_back(waitingFile(108, "IMG_2231.jpg", FileKind::image, 3'900'000, b.ago(5 * 60), photos));
    all.push_back(waitingFile(109, "invoice-4480.pdf", FileKind::document, 101'000, b.ago(30), invoices,
                              "billing.example"));
    return all;
}

// Ages fall from 6 days to 10 seconds, and a new record belongs at its place in that order. They
// follow the virtual clock, but the dates inside names and folders are plain text and stay as
// written.
std::vector<MoveRecord> sampleHistory(const BoardModel& b) {
    // Fills in what the entries share; flags are set on the returned record. The file keeps its
    // name at both ends, so old-drafts.zip in Downloads becomes Archive/2026-12/old-drafts.zip.
    auto record = [&](const std::string& name, const std::string& relativeFolder, FileKind kind,
                      std::int64_t ago) {
        MoveRecord r;
        r.id = Uuid::random();
        r.name = name;
        r.from = home + "/Downloads/" + name;
        const std::string folder = Paths::appending(home, relativeFolder);
        r.to = Paths::appending(folder, name);
        r.at = b.ago(ago);
        r.gate = Paths::lastComponent(folder);
        r.pathLabel = PathLabel::make(folder, home);
        r.kind = kind;
        return r;
    };
    // Oldest first, as the history is kept.
    std::vector<MoveRecord> all;
    MoveRecord archived = record("old-drafts.zip", "Archive/2026-12", FileKind::archive, 6 * 86400);
    archived.archived = true;
    all.push_back(archived);
    MoveRecord trashed = record("setup.deb", ".local/share/Trash/files", FileKind::installer, 2 * 86400);
    trashed.toTrash = true;
    // Taken from the folder, the gate would be files, the last part of .local/share/Trash/files.
    trashed.gate = "Trash";
    trashed.pathLabel = "Trash";
    all.push_back(trashed);
    MoveRecord undone = record("contract-draft.pdf", "Documents/Work", FileKind::document, 26 * 3600);
    undone.undone = true;
    all.push_back(undone);
    MoveRecord shot = record("Screenshot from 2026-12-16 09-14-03.png", "Pictures/Screenshots/2026-12",
                             FileKind::screenshot, 7 * 3600);
    shot.automatic = true;
    // Adjacent literals join, so the text has a single line break, after confirmation.
    shot.text = "Order confirmation\nYour order #4471 from shop.example ships on Friday. Track it at "
                "parcels.test with the code LX-2231.";
    all.push_back(shot);
    MoveRecord automatic =
        record("invoice-4470.pdf", "Documents/Finance/Invoices", FileKind::document, 3 * 3600);
    automatic.automatic = true;
    all.push_back(automatic);
    all.push_back(record("holiday-playlist.m3u", "Music", FileKind::audio, 40 * 60));
    all.push_back(record("IMG_2230.jpg", "Pictures/Phone", FileKind::image, 10));
    return all;
}

// Six learned routes come first, then the built-in ones. The helper dates the learned routes 30
// days back and leaves builtIn at its default of false.
std::vector<Route> sampleRoutes(const BoardModel& b) {
    auto route = [&](Matcher matcher, Target target, RouteMode mode, std::int64_t uses,
                     std::int64_t corrections) {
        Route r = makeRoute(std::move(matcher), std::move(target), mode, uses, corrections);
        r.createdAt = b.ago(30 * 86400);
        return r;
    };
    std::vector<Route> all;
    all.push_back(route(Matcher::host("billing.example"),
                        Target::folder(home + "/Documents/Finance/Invoices"), RouteMode::automatic, 14, 0));
    // A PDF from billing.example, such as invoice-4480.pdf, fits this route as well as the host
    // route above, so the list holds overlapping rules.
    all.push_back(route(Matcher::ext("pdf"), Target::folder(home + "/Documents"), RouteMode::ask, 5, 0));
    all.push_back(
        route(Matcher::kind(FileKind::video), Target::monthly(home + "/Videos"), RouteMode::ask, 3, 2));
    all.push_back(route(Matcher::sequence(FileKind::image),
                        Target::sequence({home + "/Pictures/Trips", "Trip ", "", std::string("Photos/Raw")}),
                        RouteMode::ask, 2, 0));
    all.push_back(
        route(Matcher::kind(FileKind::audio), Target::folder(home + "/Music"), RouteMode::off, 1, 0));
    all.push_back(route(Matcher::host("fonts.test"), Target::trash(), RouteMode::ask, 0, 0));
    // The built-in routes are made from a fresh state's settings for the same home, the state
    // BoardModel also starts from.
    LumaroSettings settings = LumaroState::fresh(home).settings;
    // Each route is taken by value because the loop changes it before moving it into the list.
    for (Route r : Route::builtIns(settings)) {
        r.builtIn = true;
        all.push_back(std::move(r));
    }
    return all;
}

} // namespace lumaro::test
