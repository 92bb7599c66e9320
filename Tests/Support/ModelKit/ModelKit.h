#pragma once

#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ChangeRecorder.h"
#include "Support/ModelKit/EffectsRecorder.h"
#include "Support/ModelKit/ManualExecutor.h"
#include "Support/ModelKit/VirtualTime.h"
#include "Support/TempDir.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lumaro::test {

// The QCoreApplication the model's queued calls need; made once per test program.
void ensureCoreApplication();

// A temporary home folder with Downloads, Desktop and Documents, and $LUMARO_HOME pointing at it for
// the life of the object, so that nothing (the Trash included) reaches the real home.
class ModelHome final {
public:
    ModelHome();

    [[nodiscard]] const std::string& path() const { return dir_.path(); }
    [[nodiscard]] std::string operator/(std::string_view relative) const { return dir_ / relative; }
    [[nodiscard]] const UserFolders& folders() const { return folders_; }
    [[nodiscard]] const TempDir& dir() const { return dir_; }
    // The state file a store of this home writes.
    [[nodiscard]] std::string stateFile() const;

private:
    TempDir dir_;
    ScopedEnv env_;
    UserFolders folders_;
};

// Collects the model's log lines.
class LogSink final {
public:
    [[nodiscard]] std::function<void(const std::string&)> hook();
    [[nodiscard]] bool contains(std::string_view fragment) const;
    std::vector<std::string> lines;
};

// Whether the model handed its state to the store since the last look: writes what is pending, then
// removes the state file so the next look sees only later saves.
[[nodiscard]] bool savedSinceLastLook(AppModel& model, const ModelHome& home);

// Reaches the model's private bookkeeping, for tests that set up a situation directly.
class AppModelTestAccess final {
public:
    static std::map<std::uint64_t, Date>& movedByLumaro(AppModel& m) { return m.movedByLumaro_; }
    static std::map<std::string, AppModel::Reservation>& reservations(AppModel& m) { return m.reservations_; }
    // The model's own settler: the files it is waiting on and the moment each was added.
    static Settler& settler(AppModel& m) { return m.settler_; }
    // What a watcher event for a new file in a watched folder starts.
    static void settle(AppModel& m, const std::string& path, bool missed = false) { m.settle(path, missed); }
    static void setInstalled(AppModel& m, InstalledApps apps) { m.installed_ = std::move(apps); }
    static void announceLearned(AppModel& m, std::string text) { m.announceLearned(std::move(text)); }
    static std::optional<CatchUp>& catchUp(AppModel& m) { return m.catchUp_; }
    static KnownFiles& known(AppModel& m) { return m.known_; }
    static void setDepartures(AppModel& m, std::vector<Departure> all) {
        m.editDepartures([&](std::vector<Departure>& d) { d = std::move(all); });
    }
    template <typename Edit>
    static void editState(AppModel& m, Edit&& edit) {
        m.editState(std::forward<Edit>(edit));
    }

    // ---- Settings, route edits and reset
    static void setTags(AppModel& m, std::vector<std::uint64_t> ids) { m.setTagIDs(std::move(ids)); }
    static void setOlderWithIdeas(AppModel& m, std::vector<FileFacts> files) {
        m.publish(m.olderWithIdeas_, std::move(files), &AppModel::olderWithIdeasChanged, Animation::none());
    }
    static void setAutoOffer(AppModel& m, std::optional<Uuid> id) {
        m.publish(m.autoOffer_, id, &AppModel::autoOfferChanged, Animation::none());
    }
    static std::set<Uuid>& offeredAuto(AppModel& m) { return m.offeredAuto_; }
    static bool& replaying(AppModel& m) { return m.replaying_; }
};

// How a kit builds its model.
struct ModelOptions {
    bool withStore = true;
    std::optional<LumaroState> state;
    std::optional<InstalledApps> installed = InstalledApps(); // none: scan the system's
    bool welcomed = false;                                    // for a given or fresh state
    TextReader::Recognizer recognizer;                        // empty: the system's
    bool historyLater = false; // the store's history is taken in when first needed

    ModelOptions& noStore() {
        withStore = false;
        return *this;
    }
    ModelOptions& given(LumaroState s) {
        state = std::move(s);
        return *this;
    }
    ModelOptions& alreadyWelcomed() {
        welcomed = true;
        return *this;
    }
    ModelOptions& historyWhenNeeded() {
        historyLater = true;
        return *this;
    }
};

// Everything a model test needs, built on one virtual time and one home.
struct ModelKit {
    using Options = ModelOptions;

    ModelKit();
    ~ModelKit();

    // A model of this home; with a store (in the home's data folder, no save delay) unless asked not.
    AppModel& build(Options options = {});
    AppModel& build(Options options, std::shared_ptr<Store> store);

    [[nodiscard]] AppModel& model() { return *model_; }
    [[nodiscard]] const std::shared_ptr<Store>& store() const { return store_; }
    void destroyModel();
    // A text reader whose work waits in `executor` like the model's other background work.
    [[nodiscard]] std::shared_ptr<TextReader> textReader();

    ModelHome home;
    VirtualTime time;
    ManualExecutor executor;
    EffectsRecorder effects;
    LogSink log;
    std::unique_ptr<ChangeRecorder> changes; // made with the model

private:
    std::shared_ptr<Store> store_;
    std::unique_ptr<AppModel> model_;
};

// ---- Sample records

// A route in ask mode, unused, for files with this extension, to a folder.
[[nodiscard]] Route extRoute(const std::string& ext, const std::string& folder);
// Writes a file into the home (creating folders) and answers its path.
std::string land(const ModelHome& home, std::string_view relative, std::string_view contents = "data");

// Facts of a file that need not exist: the path, its number, and a moment it arrived.
[[nodiscard]] FileFacts facts(const std::string& path, std::uint64_t id, Date arrivedAt = Date{});
// A proposal to a folder with a gate (the short name) and a reason.
[[nodiscard]] Proposal proposal(const std::string& gate, const std::string& reason = "Because",
                                const std::string& directory = "/nowhere");
[[nodiscard]] Departure waiting(std::uint64_t id, const std::string& name, std::optional<Proposal> proposal);
// A history record of a file named `name` at a moment.
[[nodiscard]] MoveRecord moved(const std::string& name, Date at,
                               std::optional<std::string> text = std::nullopt);

} // namespace lumaro::test
