#pragma once

#include "LumaroCore/Records/KeyShortcut.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QPushButton;

namespace lumaro {

// Records the pause shortcut: a button showing the shortcut that, once clicked, takes the next key
// press with modifiers, plus a button that clears it. While it records, every key the application gets
// comes to it and to nothing else; it never takes keys from other programs, and it stops when its
// window loses the keyboard. It says so through `recordingChanged` so the shell can lift its global
// grabs (otherwise the current shortcut could never be typed again).
class ShortcutRecorder final : public QWidget {
    Q_OBJECT

public:
    // What one key press while recording leads to.
    struct Outcome {
        bool stop = false;                   // recording ends
        std::optional<KeyShortcut> shortcut; // accepted: to be stored
        std::optional<std::string> problem;  // refused: the sentence to show
        bool clearProblem = false;           // accepted: an earlier refusal goes
        bool operator==(const Outcome&) const = default;
    };

    explicit ShortcutRecorder(QWidget* parent = nullptr);
    ~ShortcutRecorder() override;

    // Called with what the person recorded or cleared, and with the refusal sentence (or its end).
    std::function<void(std::optional<KeyShortcut>)> onShortcut;
    std::function<void(std::optional<std::string>)> onProblem;

    void setShortcut(std::optional<KeyShortcut> shortcut);
    [[nodiscard]] const std::optional<KeyShortcut>& shortcut() const { return shortcut_; }
    [[nodiscard]] bool isRecording() const { return recording_; }
    void start();
    void stop();

    // The stored key code of a Qt key: positions on a US keyboard, the codes the desktop layer grabs.
    [[nodiscard]] static std::optional<std::uint32_t> keyCode(int qtKey);
    // The stored modifier bits of Qt's modifiers (Meta is Super).
    [[nodiscard]] static std::uint32_t modifierBits(Qt::KeyboardModifiers modifiers);
    // The shown name: the table's word for special keys, else the key's unshifted character in
    // capitals, else "Key " and the code.
    [[nodiscard]] static std::string keyName(std::uint32_t code);
    // Judges one key press; modifier keys alone are waited past. `keysym` is the key's X symbol, for
    // keys with no place on a US keyboard (0: not known).
    [[nodiscard]] static Outcome judge(int qtKey, Qt::KeyboardModifiers modifiers, std::uint32_t keysym = 0);

Q_SIGNALS:
    void recordingChanged(bool recording);

protected:
    void hideEvent(QHideEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void apply(const Outcome& outcome);

    std::optional<KeyShortcut> shortcut_;
    bool recording_ = false;
    QPushButton* main_ = nullptr;
    QPushButton* clear_ = nullptr;
};

} // namespace lumaro
