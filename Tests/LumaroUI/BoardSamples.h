#pragma once

#include "LumaroUI/Model/AppModel.h"
#include "Support/ModelKit/ModelKit.h"

#include <QString>
#include <memory>
#include <ostream>
#include <vector>

namespace lumaro::test {

// A model of the home "/home/you" for the board's lists, with no store and virtual time. The folders
// are names only: nothing on disk is read.
struct BoardModel {
    BoardModel();
    ~BoardModel();

    [[nodiscard]] AppModel& model() { return *model_; }
    [[nodiscard]] std::function<Date()> now() {
        return [this] { return kit.time.now(); };
    }
    // A moment `seconds` before now.
    [[nodiscard]] Date ago(std::int64_t seconds) const;
    void setDepartures(std::vector<Departure> departures);
    void setHistory(std::vector<MoveRecord> history);
    void setRoutes(std::vector<Route> routes);

    ModelKit kit;
    std::unique_ptr<AppModel> model_;
};

inline const std::string home = "/home/you";

// A file waiting in Downloads, downloaded from `host` when given.
[[nodiscard]] Departure waitingFile(std::uint64_t id, const std::string& name, FileKind kind,
                                    std::int64_t size, Date arrived, std::optional<Proposal> proposal,
                                    std::optional<std::string> host = std::nullopt);
[[nodiscard]] Route makeRoute(Matcher matcher, Target target, RouteMode mode = RouteMode::ask,
                              std::int64_t uses = 0, std::int64_t corrections = 0, bool builtIn = false);
// A proposal to a folder below the home, its label made the way the planner makes it.
[[nodiscard]] Proposal proposalTo(const std::string& relativeFolder, const std::string& reason);

// What a person's board looks like after a week: files in several groups and states, a history of
// every kind of entry, learned and built-in routes.
[[nodiscard]] std::vector<Departure> sampleDepartures(const BoardModel& board);
[[nodiscard]] std::vector<MoveRecord> sampleHistory(const BoardModel& board);
[[nodiscard]] std::vector<Route> sampleRoutes(const BoardModel& board);

} // namespace lumaro::test

// Failures print texts as text.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
