/*
 * Sets up an application model for tests on a temporary home, with manual time, hand-run
 * background work and recorded effects, and offers short builders for the records tests need.
 * Building replaces the previous model, so one kit can act out a relaunch on the same folders.
 * Work the model starts waits in the executor until the test drains it.
 */
#include "Support/ModelKit/ModelKit.h"

#include "LumaroCore/Facts/Paths.h"

#include <QCoreApplication>
#include <algorithm>
#include <filesystem>

namespace lumaro::test {

// An application that already exists is kept. The arguments are static because QCoreApplication
// refers to them for as long as it lives.
void ensureCoreApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "lumaro-tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The variable takes its value from the temporary folder, so `dir_` has to be constructed before
// `env_`. The folders are resolved last, once both the variable and the directories are in place.
ModelHome::ModelHome() : env_("LUMARO_HOME", dir_.path().c_str()) {
    for (const char* folder : {"Downloads", "Desktop", "Documents"})
        dir_.mkdirs(folder);
    folders_ = UserFolders::resolve();
}

std::string ModelHome::stateFile() const {
    return Paths::appending(folders_.data, "state.json");
}

// Removing the file resets the check: a second call answers true only if the model has written
// again in between.
bool savedSinceLastLook(AppModel& model, const ModelHome& home) {
    model.flush();
    const bool saved = std::filesystem::exists(home.stateFile());
    std::filesystem::remove(home.stateFile());
    return saved;
}

// The hook points to this sink, which must outlive whatever holds it.
std::function<void(const std::string&)> LogSink::hook() {
    return [this](const std::string& line) { lines.push_back(line); };
}

bool LogSink::contains(std::string_view fragment) const {
    return std::ranges::any_of(
        lines, [&](const std::string& line) { return line.find(fragment) != std::string::npos; });
}

ModelKit::ModelKit() {
    ensureCoreApplication();
}

ModelKit::~ModelKit() {
    destroyModel();
}

// Without `withStore` the model gets a null store. Otherwise a new store is opened on the same
// data folder, with a duration of zero.
AppModel& ModelKit::build(Options options) {
    std::shared_ptr<Store> store;
    if (options.withStore)
        store = std::make_shared<Store>(home.folders().data, std::chrono::duration<double>(0));
    return build(std::move(options), std::move(store));
}

// The old model goes first, so two never run on this home at once. Passing the same store again
// lets a test keep it across models.
AppModel& ModelKit::build(Options options, std::shared_ptr<Store> store) {
    destroyModel();
    store_ = std::move(store);
    // A given state keeps its contents and is only marked as welcomed; a fresh one is made just
    // when none was given.
    if (options.welcomed) {
        if (!options.state) options.state = LumaroState::fresh(home.path());
        options.state->welcomed = true;
    }
    AppModelSetup setup{home.folders(),
                        store_,
                        effects.effects(),
                        std::move(options.state),
                        std::move(options.installed),
                        nullptr,
                        std::move(options.recognizer),
                        textReader(),
                        options.historyLater};
    model_ = std::make_unique<AppModel>(ModelSeams{time, time, executor}, std::move(setup));
    model_->hooks().log = log.hook();
    // Attached after construction, so changes signalled by the model's constructor are not
    // recorded.
    changes = std::make_unique<ChangeRecorder>(*model_);
    return *model_;
}

std::shared_ptr<TextReader> ModelKit::textReader() {
    // Screenshots are read in the background like any other work the test runs by hand.
    const auto toUtility = [this](std::function<void()> work) {
        executor.run(WorkPriority::utility, std::move(work));
    };
    return std::make_shared<TextReader>(toUtility, toUtility);
}

// The recorder goes before the model it listens to, so nothing signalled during destruction is
// recorded. Calls still queued are then delivered before a new model can be built.
void ModelKit::destroyModel() {
    changes.reset();
    model_.reset();
    ManualExecutor::deliver();
}

Route extRoute(const std::string& ext, const std::string& folder) {
    return Route{Uuid::random(),
                 Matcher::ext(ext),
                 Target::folder(folder),
                 RouteMode::ask,
                 0,
                 0,
                 lumaro::now(),
                 std::nullopt,
                 false};
}

std::string land(const ModelHome& home, std::string_view relative, std::string_view contents) {
    return home.dir().write(relative, contents);
}

// Fills in a record only; no file needs to exist at the path.
FileFacts facts(const std::string& path, std::uint64_t id, Date arrivedAt) {
    FileFacts f;
    f.path = path;
    f.fileID = id;
    f.size = 1;
    f.arrivedAt = arrivedAt;
    return f;
}

// The gate doubles as the path label, so a test that needs them to differ must set one afterwards.
Proposal proposal(const std::string& gate, const std::string& reason, const std::string& directory) {
    Proposal p;
    p.directory = directory;
    p.gate = gate;
    p.pathLabel = gate;
    p.reason = reason;
    return p;
}

Departure waiting(std::uint64_t id, const std::string& name, std::optional<Proposal> p) {
    return Departure(facts("/home/you/Downloads/" + name, id), std::move(p), Departure::Status::boarding,
                     std::nullopt, std::nullopt, false);
}

// Describes a move from Downloads to Documents without touching the disk: "a.pdf" gets
// "/home/you/Documents/a.pdf" as its destination. The id is random, so two records with equal
// arguments still differ.
MoveRecord moved(const std::string& name, Date at, std::optional<std::string> text) {
    MoveRecord r;
    r.id = Uuid::random();
    r.name = name;
    r.from = "/home/you/Downloads/" + name;
    r.to = "/home/you/Documents/" + name;
    r.at = at;
    r.gate = "Documents";
    r.pathLabel = "Documents";
    r.text = std::move(text);
    return r;
}

} // namespace lumaro::test
