#pragma once

#include "Lumaro/App/QuitWait.h"
#include "Lumaro/Launch/LaunchEnvironment.h"
#include "Lumaro/Launch/LogSink.h"
#include "LumaroCore/Watching/WatchResume.h"
#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Model/Records/Effects.h"
#include "LumaroUI/Model/Seams/TimeSource.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

class QFileDialog;

namespace lumaro {

class SettingsView;

class AccessRecheck;
class AppModel;
class BoardPanel;
class HotKeys;
class InflightJournal;
class Mailbox;
class QtScheduler;
class QuietRelease;
class Store;
class TagPanel;
class ThreadPoolExecutor;
class Tray;
class Watcher;

namespace desktop {
class DesktopAppearance;
class FileManager;
class SingleInstance;
class StackingWatch;
class TerminationSignals;
} // namespace desktop

// The one object that lives for the whole run: it reads the environment, opens the saved state and
// the crash journal, makes the model with the desktop's real services, watches the folders, shows
// the tray item, the tags and the hot keys, and quits without losing a running move or a pending
// save.
class AppController final : public QObject {
    Q_OBJECT

public:
    explicit AppController(LaunchEnvironment environment, QObject* parent = nullptr);
    ~AppController() override;
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    // Another copy runs with this data folder; it was asked to open its board. Nothing else was made.
    [[nodiscard]] bool isSecondCopy() const { return secondCopy_; }

    // Shows the tray item and the tags, sweeps the journal, and starts watching (or the welcome).
    void launch();
    // Quits once running moves have finished.
    void requestQuit();

    [[nodiscard]] AppModel& model() const { return *model_; }
    [[nodiscard]] const LaunchEnvironment& environment() const { return environment_; }
    [[nodiscard]] const Appearance& appearance() const { return appearance_; }
    [[nodiscard]] Tray* tray() const { return tray_.get(); }
    [[nodiscard]] bool isWatching() const { return watcher_ != nullptr; }

    // The board panel, the settings window and the board's preview window plug in here.
    struct Windows {
        std::function<void()> openSettings;
        // Set while a folder dialog asked for by the board is open, so the board stays.
        std::function<void(bool choosing)> boardChoosing;
        std::function<void(const std::optional<std::string>& path)> preview;
        std::function<bool()> isPreviewing;
        // The window dialogs belong to when nothing of ours is active.
        std::function<QWidget*()> dialogParent;
    };
    [[nodiscard]] Windows& windows() { return windows_; }
    // A window of ours was shown (the board, the settings): folder access may have changed meanwhile.
    void windowShown();

private:
    // The desktop's scheme and motion setting as seen now, with the overrides read at start.
    [[nodiscard]] Appearance currentAppearance() const;
    void createTray();
    void createWindows();
    // The board of sample files, two tags after a moment; snapshots of the panels when asked.
    void runDemo();
    // In two seconds: the tags and the closed board into PNG files, then the board opened, and a second
    // later that too, the windows' frames into frames.txt, and quit.
    void snapshotPanels(const std::string& folder);
    [[nodiscard]] Effects liveEffects();
    void installHooks();
    void startWatching();
    void restartWatcher(std::optional<std::uint64_t> since);
    void finish();
    void log(const std::string& line) const;
    // A problem with Lumaro's own data, in the log and on stderr as well as on screen.
    void reportAlert(const std::string& text) const;
    [[nodiscard]] QWidget* dialogParent() const;
    // A file dialog over the active window that deletes itself once closed.
    [[nodiscard]] QFileDialog* fileDialog(const std::string& caption) const;
    // Shows the dialog and answers `done` with the chosen path once it is closed.
    static void openDialog(QFileDialog* dialog, Effects::Chosen done);

    LaunchEnvironment environment_;
    bool secondCopy_ = false;
    LogSink sink_;
    AppearanceOverrides appearanceOverrides_;
    Appearance appearance_;
    std::unique_ptr<desktop::SingleInstance> single_;
    std::unique_ptr<desktop::TerminationSignals> signals_;
    std::unique_ptr<desktop::DesktopAppearance> desktopAppearance_;
    std::unique_ptr<desktop::FileManager> fileManager_;
    SystemTime clock_;
    std::unique_ptr<QtScheduler> scheduler_;
    std::unique_ptr<ThreadPoolExecutor> executor_;
    std::shared_ptr<Store> store_;
    std::shared_ptr<InflightJournal> journal_;
    std::unique_ptr<AppModel> model_;
    std::shared_ptr<Mailbox> mailbox_;
    std::unique_ptr<Watcher> watcher_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<TagPanel> tags_;
    std::unique_ptr<BoardPanel> board_;
    std::unique_ptr<desktop::StackingWatch> stacking_;
    bool raiseQueued_ = false;
    std::unique_ptr<SettingsView> settings_;
    std::unique_ptr<HotKeys> hotKeys_;
    std::unique_ptr<AccessRecheck> accessRecheck_;
    std::unique_ptr<QuietRelease> quietRelease_;
    std::unique_ptr<QuitWait> quitWait_;
    Windows windows_;
    bool finished_ = false;
};

} // namespace lumaro
