#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Model/AppModel.h"

#include <QPointer>

namespace lumaro {

void AppModel::fail(std::uint64_t id, const std::string& message) {
    const bool known = editDeparture(id, [&](Departure& d) {
        d.failure = message;
        if (d.status == Departure::Status::moving) d.status = Departure::Status::boarding;
    });
    // The tag comes back to show why; with the board open its row says it.
    if (known && !boardOpen_ && state_.settings.showTags) appendTag(id);
    say(message);
}

void AppModel::clashed(std::uint64_t id, const std::string& path, const MovePlan& plan) {
    const Departure* d = departure(id);
    if (!d) return;
    const std::string fileName = d->facts.name();
    const std::string clashing = Paths::lastComponent(path);
    const std::string folderName = Paths::lastComponent(Paths::parent(path));
    const std::string sourceFolder = Paths::lastComponent(Paths::parent(plan.source));
    if (plan.clashes == ClashPolicy::ask) {
        editDeparture(id, [&](Departure& x) {
            x.clash = Departure::Clash{plan.archiving ? std::nullopt : plan.redirect, plan.archiving};
        });
        fail(id, "“" + clashing + "” is already in " + folderName + ". Keep both, or leave this one in " +
                     sourceFolder + "?");
        return;
    }
    hold(id);
    // A file of a batch is counted in its report; a bulk command that found one file has no report.
    if (!plan.batch || !runner_.batches().running(*plan.batch)) {
        say("Skipped “" + fileName + "”: “" + clashing + "” is already in " + folderName + ". It stays in " +
            sourceFolder + ".");
    }
}

void AppModel::hold(std::uint64_t id) {
    const Departure* d = departure(id);
    if (!d || d->status != Departure::Status::boarding) return;
    editDeparture(id, [](Departure& x) {
        x.status = Departure::Status::held;
        x.failure.reset();
        x.clash.reset();
    });
    if (selection_.contains(id)) {
        std::set<std::uint64_t> selection = selection_;
        selection.erase(id);
        setSelection(std::move(selection));
    }
    editState([&](LumaroState& s) { s.held.insert(id); });
    removeTag(id);
    save();
}

void AppModel::skipClash(std::uint64_t id) {
    hold(id);
}

void AppModel::keepBoth(std::uint64_t id) {
    MoveRequest request;
    request.keepBoth = true;
    if (const Departure* d = departure(id); d && d->clash) {
        request.folder = d->clash->directory;
        request.archiving = d->clash->archiving;
    }
    move(id, request);
}

void AppModel::choose(std::uint64_t id) {
    const Departure* d = departure(id);
    if (!d || d->status != Departure::Status::boarding) return;
    const std::string start =
        d->proposal && !d->proposal->directory.empty() ? d->proposal->directory : folders_.home;
    const std::string message = "Move “" + d->facts.name() + "” to…";
    if (!effects_.chooseFolder) return;
    effects_.chooseFolder(message, start, "Move Here",
                          [model = QPointer<AppModel>(this), id](std::optional<std::string> folder) {
                              // The move looks the file up again: it may have left the board meanwhile.
                              if (!model || !folder) return;
                              MoveRequest request;
                              request.folder = std::move(folder);
                              model->move(id, request);
                          });
}

} // namespace lumaro
