/*
 * Links the tray menu to the model in both directions. One function reads the model and its
 * settings into the input from which the menu is built; the other takes the action of a chosen
 * entry and runs it. Most actions become a call on the model, while windows, quitting and web or
 * mail addresses go through callbacks that may be unset. Where a link is not configured, the model
 * is given a message to say instead.
 */
#include "Lumaro/Menu/MenuDispatch.h"

#include "Lumaro/Menu/Links.h"
#include "Lumaro/Menu/PauseTimes.h"
#include "Lumaro/Menu/StatusLine.h"
#include "LumaroUI/Model/AppModel.h"

#include <QUrl>
#include <chrono>
#include <filesystem>
#include <system_error>

namespace lumaro {

// The time and locale serve only the status line; the other fields come straight from the model
// and its settings.
MenuInput menuInput(const AppModel& model, Date now, const QLocale& locale) {
    const LumaroSettings& settings = model.settings();
    MenuInput input;
    // Only the first alert is passed on, and the emptiness test must come before front(). A pause
    // counts as indefinite when its end equals distantFuture, so that value is a marker and not a
    // time to display.
    input.status = statusLine(
        {.alert = model.alerts().empty() ? std::nullopt : std::optional(model.alerts().front().title),
         .inaccessible = model.inaccessible(),
         .needsWelcome = model.needsWelcome(),
         .isPaused = model.isPaused(),
         .pausedFolders = model.pausedFolders(),
         .failedCount = model.failedCount(),
         .movingCount = model.movingCount(),
         .boardingCount = model.boardingCount(),
         .pausedUntil = settings.pausedUntil,
         .isPausedIndefinitely = settings.pausedUntil && *settings.pausedUntil == distantFuture},
        now, locale);
    input.inaccessible = !model.inaccessible().empty();
    input.movableCount = model.movableCount();
    input.olderCount = static_cast<std::int64_t>(model.olderWithIdeas().size());
    input.undoLastTitle = model.undoLastTitle();
    for (const MoveRecord& record : model.recentMoves())
        input.recentMoves.push_back(
            {.id = record.id, .name = record.name, .gate = record.gate, .to = record.to});
    input.isPaused = model.isPaused();
    input.pauseShortcut = settings.pauseShortcut;
    // The paused state is looked up per folder in watched order, which is also the order of the
    // Pause Folder submenu.
    for (const std::string& folder : settings.watched)
        input.watched.push_back({.path = folder, .paused = settings.isFolderPaused(folder)});
    return input;
}

void MenuDispatch::operator()(const MenuAction& action, Date now) const {
    using K = MenuAction::Kind;
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added kind that is not handled.
    switch (action.kind) {
    case K::none:
        break;
    case K::showUnreadableFolder:
        model.openPrivacySettings();
        break;
    case K::openBoard:
        model.setBoardOpen(true);
        break;
    case K::moveAll:
        model.moveAll();
        break;
    case K::reviewOlder:
        model.reviewOlder();
        model.setBoardOpen(true);
        break;
    case K::undoLast:
        model.undoLast();
        break;
    case K::undoRecord:
        // The id is optional in MenuAction; an action without one does nothing.
        if (action.record) model.undo(*action.record);
        break;
    case K::revealRecord:
        // Calling an empty std::function throws, so each optional callback is tested before use.
        if (model.effects().reveal) model.effects().reveal(action.path);
        break;
    case K::openArchive: {
        // A folder that cannot be made is still asked for: the file manager then says what is wrong.
        const std::string folder = model.archiveBase();
        std::error_code ignored;
        // The error_code overload reports failure without a filesystem exception, and a folder
        // that already exists is no error.
        std::filesystem::create_directories(folder, ignored);
        if (model.effects().open) model.effects().open(folder);
        break;
    }
    case K::resume:
        model.pause(std::nullopt);
        break;
    case K::pauseForHour:
        model.pause(std::chrono::hours(1));
        break;
    case K::pauseUntilMorning:
        // The model takes a length, not an end time. Chosen at 22:00 it is 10 hours, at 01:00 it
        // is 31, since the target is 08:00 on the next calendar day, barring a clock change.
        model.pause(std::chrono::duration_cast<Duration>(PauseTimes::untilTomorrowMorning(now)));
        break;
    case K::pauseUntilResumed:
        model.pauseUntilResumed();
        break;
    case K::setFolderPaused:
        // The action already holds the wanted state, inverted when the menu was built, so it must
        // not be inverted again here.
        model.setFolderPaused(action.path, action.paused);
        break;
    case K::settings:
        if (shell.openSettings) shell.openSettings();
        break;
    case K::help:
        if (const auto readme = Links::help(links)) {
            if (model.effects().open) model.effects().open(*readme);
        } else {
            model.say(Links::noHelp);
        }
        break;
    case K::feedback:
        if (const auto mail = Links::feedback(QString::fromStdString(AppModel::version), links)) {
            if (shell.openUrl) shell.openUrl(*mail);
        } else {
            model.say(Links::noFeedbackAddress);
        }
        break;
    case K::copyDiagnostics:
        model.copyDiagnostics();
        break;
    case K::whatsNew:
        if (const auto page = Links::whatsNew(links)) {
            if (shell.openUrl) shell.openUrl(*page);
        } else {
            model.say(Links::noUpdatesPage);
        }
        break;
    case K::about:
        if (shell.about) shell.about();
        break;
    case K::quit:
        if (shell.quit) shell.quit();
        break;
    }
}

} // namespace lumaro
