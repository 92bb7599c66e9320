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

namespace {

// Some of the model's batch operations arrive later than the menu; until the model has them, their
// items stay in the menu and do nothing.
template <typename Model>
std::int64_t movableCountOf(const Model& model) {
    if constexpr (requires { model.movableCount(); })
        return static_cast<std::int64_t>(model.movableCount());
    else
        return 0;
}

template <typename Model>
void moveAllOf(Model& model) {
    if constexpr (requires { model.moveAll(); }) model.moveAll();
}

template <typename Model>
void undoLastOf(Model& model) {
    if constexpr (requires { model.undoLast(); }) model.undoLast();
}

template <typename Model>
void undoRecordOf(Model& model, const Uuid& id) {
    if constexpr (requires { model.undo(id); })
        model.undo(id);
    else if constexpr (requires { model.undo(UndoTarget::record(id)); })
        model.undo(UndoTarget::record(id));
}

} // namespace

MenuInput menuInput(const AppModel& model, Date now, const QLocale& locale) {
    const LumaroSettings& settings = model.settings();
    MenuInput input;
    input.status =
        statusLine({.inaccessible = model.inaccessible(),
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
    input.movableCount = movableCountOf(model);
    input.olderCount = static_cast<std::int64_t>(model.olderWithIdeas().size());
    input.undoLastTitle = model.undoLastTitle();
    for (const MoveRecord& record : model.recentMoves())
        input.recentMoves.push_back(
            {.id = record.id, .name = record.name, .gate = record.gate, .to = record.to});
    input.isPaused = model.isPaused();
    input.pauseShortcut = settings.pauseShortcut;
    for (const std::string& folder : settings.watched)
        input.watched.push_back({.path = folder, .paused = settings.isFolderPaused(folder)});
    return input;
}

void MenuDispatch::operator()(const MenuAction& action, Date now) const {
    using K = MenuAction::Kind;
    switch (action.kind) {
    case K::none:
        break;
    case K::showUnreadableFolder:
        if (!model.inaccessible().empty() && model.effects().reveal)
            model.effects().reveal(model.inaccessible().front());
        break;
    case K::openBoard:
        model.setBoardOpen(true);
        break;
    case K::moveAll:
        moveAllOf(model);
        break;
    case K::reviewOlder:
        model.reviewOlder();
        model.setBoardOpen(true);
        break;
    case K::undoLast:
        undoLastOf(model);
        break;
    case K::undoRecord:
        if (action.record) undoRecordOf(model, *action.record);
        break;
    case K::revealRecord:
        if (model.effects().reveal) model.effects().reveal(action.path);
        break;
    case K::openArchive: {
        // A folder that cannot be made is still asked for: the file manager then says what is wrong.
        const std::string folder = model.archiveBase();
        std::error_code ignored;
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
        model.pause(std::chrono::duration_cast<Duration>(PauseTimes::untilTomorrowMorning(now)));
        break;
    case K::pauseUntilResumed:
        model.pauseUntilResumed();
        break;
    case K::setFolderPaused:
        model.setFolderPaused(action.path, action.paused);
        break;
    case K::settings:
        if (shell.openSettings) shell.openSettings();
        break;
    case K::help:
        if (shell.openUrl) shell.openUrl(Links::help());
        break;
    case K::feedback:
        if (shell.openUrl) shell.openUrl(Links::feedback(QString::fromStdString(AppModel::version)));
        break;
    case K::copyDiagnostics:
        model.copyDiagnostics();
        break;
    case K::whatsNew:
        if (shell.openUrl) shell.openUrl(Links::whatsNew());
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
