/*
 * Writes the routes to a chosen JSON file and merges routes read from one back into the state.
 * Both directions run in two steps: a file chooser from effects_ is opened, and its callback does
 * the work and hands a TransferReport to the caller's done. An empty optional stands for no
 * chooser or no choice made. The report's flag is true when the transfer failed and also when it
 * went through but left some routes out.
 */
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Records/RouteTransfer.h"
#include "LumaroUI/Model/AppModel.h"

#include <QPointer>
#include <algorithm>
#include <cctype>

namespace lumaro {

namespace {

constexpr std::string_view kExportTitle = "Export Routes";
constexpr std::string_view kImportTitle = "Import Routes";
constexpr std::string_view kUnreadable = "Lumaro couldn't read that file.";

std::string inQuotes(std::string_view name) {
    return "“" + std::string(name) + "”";
}

// "3: .pdf files — <why> (and 2 more)": how many, the first by name and why.
std::string skippedPart(const std::vector<RouteTransfer::Skipped>& skipped) {
    // The list must not be empty, since front() is read unconditionally; both callers check first.
    std::string text =
        std::to_string(skipped.size()) + ": " + skipped.front().label + " — " + skipped.front().reason;
    if (skipped.size() > 1) text += " (and " + std::to_string(skipped.size() - 1) + " more)";
    return text;
}

// With nothing added, 3 updated and 2 skipped, the text starts as "updated 3", gains ". Skipped 2:
// … (and 1 more)", and gets its capital U at the end. The closing bracket then stands in for the
// full stop.
std::string importText(const RouteTransfer::MergeCounts& counts,
                       const std::vector<RouteTransfer::Skipped>& skipped) {
    std::vector<std::string> phrases;
    if (counts.added > 0) phrases.push_back("Added " + Wording::counted(counts.added, "route", "routes"));
    if (counts.updated > 0) phrases.push_back("updated " + std::to_string(counts.updated));
    std::string text;
    for (const std::string& phrase : phrases)
        text += (text.empty() ? "" : ", ") + phrase;
    if (text.empty()) text = "No routes imported";
    if (!skipped.empty()) text += ". Skipped " + skippedPart(skipped);
    text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    if (!text.ends_with('.') && !text.ends_with(')')) text += '.';
    return text;
}

} // namespace

void AppModel::exportRoutes(Reported done) {
    const std::string suggested = "Lumaro Routes " + formatLocal(clock_.now(), "yyyy-MM-dd") + ".json";
    if (!effects_.chooseSaveFile) return done(std::nullopt);
    effects_.chooseSaveFile(std::string(kExportTitle), suggested,
                            [model = QPointer<AppModel>(this), done](std::optional<std::string> chosen) {
                                // The chooser may answer after the model is destroyed; the
                                // QPointer is null by then, and done is not called at all.
                                if (!model) return;
                                done(chosen ? std::optional(model->writeRoutes(*chosen)) : std::nullopt);
                            });
}

AppModel::TransferReport AppModel::writeRoutes(const std::string& chosen) {
    // The routes as they are once the person has chosen.
    const std::string name = Paths::lastComponent(chosen);
    // A route whose folder is named in another encoding cannot be written as it is; the others can.
    std::vector<Route> kept;
    std::vector<RouteTransfer::Skipped> leftOut;
    for (const Route& route : state_.routes) {
        if (auto reason = RouteTransfer::unwritable(route, folders_.home)) {
            leftOut.push_back({route.matchLabel(), std::move(*reason)});
        } else {
            kept.push_back(route);
        }
    }
    bool written = false;
    try {
        written =
            Store::writePrivately(RouteTransfer::exportRoutes(kept, folders_.home, clock_.now()), chosen);
    } catch (const std::exception&) {
        // An exception while encoding or writing ends in the same report as a write that returned
        // false.
        written = false;
    }
    if (!written)
        return TransferReport{"Lumaro couldn't save " + inQuotes(name) + ". Try another folder.", true};
    // Built-in routes are written too but not counted: 5 kept routes with 2 built in are reported
    // as 3 learned ones.
    const auto learned = std::ranges::count_if(kept, [](const Route& r) { return !r.builtIn; });
    std::string text = "Exported " + Wording::counted(learned, "learned route", "learned routes") + " to " +
                       inQuotes(name) + ".";
    if (!leftOut.empty()) text += " Left out " + skippedPart(leftOut) + ".";
    return TransferReport{std::move(text), !leftOut.empty()};
}

void AppModel::importRoutes(Reported done) {
    if (!effects_.chooseFile) return done(std::nullopt);
    effects_.chooseFile(std::string(kImportTitle), "Import",
                        [model = QPointer<AppModel>(this), done](std::optional<std::string> chosen) {
                            if (!model) return;
                            done(chosen ? std::optional(model->readRoutes(*chosen)) : std::nullopt);
                        });
}

AppModel::TransferReport AppModel::readRoutes(const std::string& chosen) {
    // Read and merged against the state as it is once the person has chosen.
    RouteTransfer::Incoming incoming;
    try {
        incoming = RouteTransfer::readContentsOf(chosen, folders_.home, state_.settings.watched);
    } catch (const RouteTransfer::ReadError& error) {
        // A read error that brings its own sentence is shown in those words; one without, like any
        // other standard exception, gets the general text.
        return TransferReport{error.sentence().empty() ? std::string(kUnreadable) : error.sentence(), true};
    } catch (const std::exception&) {
        return TransferReport{std::string(kUnreadable), true};
    }
    RouteTransfer::MergeCounts counts;
    // The counts are filled inside the edit and read right after it, so this relies on editState
    // running the function before it returns.
    editState([&](LumaroState& state) {
        counts = RouteTransfer::merge(incoming.routes, state.routes);
        const auto screenshots = std::ranges::find_if(state.routes, [](const Route& r) {
            return r.builtIn && r.matcher.which() == Matcher::Case::screenshot;
        });
        // The folder for screenshots is also kept in the settings, so an imported monthly target
        // of the built-in route is copied there within the same edit. Other kinds of target leave
        // the setting alone.
        if (screenshots != state.routes.end() && screenshots->target.which() == Target::Case::monthly)
            state.settings.screenshotFolder = screenshots->target.path();
    });
    // Saving and planning anew are worth it only when the merge added or updated at least one
    // route.
    if (counts.added + counts.updated > 0) {
        save();
        replan();
    }
    return TransferReport{importText(counts, incoming.skipped), !incoming.skipped.empty()};
}

} // namespace lumaro
