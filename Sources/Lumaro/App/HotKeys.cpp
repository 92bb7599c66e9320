/*
 * Turns global key presses into model actions: one grab toggles the board, a second, replaceable
 * one toggles the pause. Each state change of the model runs follow, which registers the pause key
 * anew only when the shortcut differs from the last one seen; reportPause then carries the grab's
 * status into the model. Without keys_ both grabs stay empty.
 */
#include "Lumaro/App/HotKeys.h"

#include "LumaroUI/Model/AppModel.h"

#include <QTimer>

namespace lumaro {

HotKeys::HotKeys(AppModel& model, Pause pause, QObject* parent)
    : QObject(parent), model_(model), pauseMode_(pause), keys_(desktop::GlobalKeys::open()) {
    if (keys_) {
        const KeyShortcut board = KeyShortcut::board();
        // Another program holding the board key is not reported: it simply never fires.
        board_ =
            keys_->grab(board.keyCode, board.modifiers, [this] { model_.setBoardOpen(!model_.boardOpen()); });
        connect(keys_.get(), &desktop::GlobalKeys::statusChanged, this, [this] { reportPause(); });
    }
    connect(&model_, &AppModel::stateChanged, this, [this] { follow(); });
    // The first pass waits for the event loop, so the constructor itself never changes the model.
    QTimer::singleShot(0, this, [this] { follow(); });
}

HotKeys::~HotKeys() {
    pause_.reset();
    board_.reset();
}

std::string HotKeys::takenProblem(const KeyShortcut& shortcut) {
    return shortcut.display() + " is taken by another app. Choose a different shortcut.";
}

void HotKeys::suspend() {
    if (keys_) keys_->suspend();
}

void HotKeys::resume() {
    if (keys_) keys_->resume();
}

void HotKeys::follow() {
    const std::optional<KeyShortcut>& shortcut = model_.settings().pauseShortcut;
    // An unset shortcut equals the initial pauseShortcut_, so followed_ is what lets the first
    // pass through.
    if (followed_ && shortcut == pauseShortcut_) return;
    followed_ = true;
    pauseShortcut_ = shortcut;
    registerPause(shortcut);
}

void HotKeys::registerPause(const std::optional<KeyShortcut>& shortcut) {
    // Released before the new grab is requested, so the old and new keys are never held together.
    pause_.reset();
    if (shortcut && keys_ && pauseMode_ == Pause::follow)
        pause_ = keys_->grab(shortcut->keyCode, shortcut->modifiers, [this] { model_.togglePause(); });
    reportPause();
}

void HotKeys::reportPause() {
    std::optional<std::string> problem;
    if (pause_ && pauseShortcut_ && pause_->status() == desktop::GrabStatus::taken)
        problem = takenProblem(*pauseShortcut_);
    if (problem != model_.pauseShortcutProblem()) model_.setPauseShortcutProblem(std::move(problem));
}

} // namespace lumaro
