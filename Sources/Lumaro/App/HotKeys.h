#pragma once

// moc cannot read the JSON library below it.
#ifndef Q_MOC_RUN
#include "LumaroCore/Records/KeyShortcut.h"
#endif
#include "Platform/Desktop/GlobalKeys.h"

#include <QObject>
#include <memory>
#include <optional>
#include <string>

namespace lumaro {

class AppModel;

// Ctrl+Alt+Space opens and closes the board from any application; the pause shortcut follows the
// settings and says so when another program holds it.
class HotKeys final : public QObject {
    Q_OBJECT

public:
    // The demonstration offers the board key only: its pause shortcut would pause nothing real.
    enum class Pause { follow, never };
    explicit HotKeys(AppModel& model, Pause pause = Pause::follow, QObject* parent = nullptr);
    ~HotKeys() override;

    // The sentence shown when another program holds the pause shortcut.
    [[nodiscard]] static std::string takenProblem(const KeyShortcut& shortcut);

    [[nodiscard]] bool available() const { return keys_ != nullptr; }
    // While the settings window records a shortcut, the keys must reach it.
    void suspend();
    void resume();

private:
    void follow();
    void registerPause(const std::optional<KeyShortcut>& shortcut);
    void reportPause();

    AppModel& model_;
    Pause pauseMode_;
    std::unique_ptr<desktop::GlobalKeys> keys_;
    std::unique_ptr<desktop::GlobalKeys::Grab> board_;
    std::unique_ptr<desktop::GlobalKeys::Grab> pause_;
    std::optional<KeyShortcut> pauseShortcut_;
    bool followed_ = false;
};

} // namespace lumaro
