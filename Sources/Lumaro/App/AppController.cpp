/*
 * Puts the program together and drives it from start to quit. The constructor claims the data
 * folder, then makes the desktop services, the store and the model, each after what it needs.
 * launch() sweeps the journal and shows the tray icon, and leaves history, panels, hot keys and
 * the watch until that icon is drawn. The model reaches the desktop through the effects and hooks
 * set here, while tray, board and settings reach each other through windows_. Quitting waits for
 * running moves; finish() then stops the watcher and flushes the model, once. The demonstration
 * gets no store, journal or watcher.
 */
#include "Lumaro/App/AppController.h"

#include "Lumaro/App/AccessRecheck.h"
#include "Lumaro/App/QuietRelease.h"
#include "Lumaro/App/HotKeys.h"
#include "Lumaro/BuildInfo.h"
#include "Lumaro/Launch/ShellLog.h"
#include "Lumaro/Menu/AppKeys.h"
#include "Lumaro/Menu/Links.h"
#include "Lumaro/Panels/BoardPanel.h"
#include "Lumaro/Panels/PanelSnapshot.h"
#include "Lumaro/Panels/TagPanel.h"
#include "Lumaro/Tray/Tray.h"
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Moving/InflightJournal.h"
#include "LumaroCore/Records/Store.h"
#include "LumaroCore/Text/TextReader.h"
#include "LumaroCore/Watching/Watcher.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/SampleData.h"
#include "LumaroUI/Model/Seams/Mailbox.h"
#include "LumaroUI/Model/Seams/QtScheduler.h"
#include "LumaroUI/Model/Seams/ThreadPoolExecutor.h"
#include "LumaroUI/Screen/ActiveScreen.h"
#include "LumaroUI/Screen/FramesText.h"
#include "LumaroUI/Settings/SettingsView.h"
#include "Platform/Desktop/Autostart.h"
#include "Platform/Desktop/DesktopAppearance.h"
#include "Platform/Desktop/FileManager.h"
#include "Platform/Desktop/GrabFocusFilter.h"
#include "Platform/Desktop/SingleInstance.h"
#include "Platform/Desktop/StackingWatch.h"
#include "Platform/Desktop/TerminationSignals.h"
#include "Platform/Desktop/X11Session.h"
#include "Platform/System/HeapRelease.h"

#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDesktopServices>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace lumaro {

namespace {

// For log lines: items a and b become ["a", "b"], and an empty list becomes [].
std::string quotedList(const std::vector<std::string>& items) {
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += ", ";
        text += "\"" + items[i] + "\"";
    }
    return text + "]";
}

// Second 0 gives 1970-01-01 00:00:00 +0000. The offset is literal text, which holds because
// gmtime_r breaks the time down in UTC; it also fills our own struct instead of the static one
// gmtime shares.
std::string utcText(Date date) {
    const std::time_t seconds = static_cast<std::time_t>(secondsSince1970(date));
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &parts);
    return std::string(text, length);
}

// A path from a dialog, as bytes; nothing when the name does not survive the trip to bytes.
std::optional<std::string> chosenPath(const QString& chosen) {
    if (chosen.isEmpty()) return std::nullopt;
    const QByteArray bytes = QFile::encodeName(chosen);
    // Decoding the bytes must give back the very name that was chosen. An unpaired surrogate, for
    // one, has no UTF-8 form and would come back changed, so the path would name another file.
    if (QFile::decodeName(bytes) != chosen) return std::nullopt;
    return bytes.toStdString();
}

// Everything but dark counts as light, unknown included; currentAppearance() therefore leaves
// unknown out before it asks.
ColorScheme schemeOf(desktop::ColorScheme scheme) {
    return scheme == desktop::ColorScheme::dark ? ColorScheme::dark : ColorScheme::light;
}

// What a corner panel asks of the X session: its window on every workspace, and clicks outside its
// shapes falling through to the desktop.
template <class PanelDesktop>
PanelDesktop panelDesktop(desktop::X11Session* session, bool compositor) {
    // Without a session only the compositor flag is set, and the window hooks stay empty.
    PanelDesktop hooks;
    hooks.compositor = compositor;
    if (session) {
        // The hooks keep the bare session pointer, so the session has to outlive the panel;
        // createWindows() passes a static one. X window ids are 32 bits wide, so narrowing winId()
        // loses nothing.
        hooks.shown = [session](QWidget& window) {
            (void)session->setSticky(static_cast<std::uint32_t>(window.winId()));
        };
        hooks.inputShape = [session](QWidget& window, const QRegion& shapes) {
            // A QRegion iterates as rectangles that do not overlap: an L shape comes out as two or
            // more of them.
            const std::vector<QRect> rects(shapes.begin(), shapes.end());
            (void)session->setInputShape(static_cast<std::uint32_t>(window.winId()), rects);
        };
    }
    return hooks;
}

// Runs `then` once, on the turn after the first widget of ours was painted (the tray icon is the
// only one so far), or after a moment when none is (a tray host that takes no window of ours); never
// once `owner` is gone.
void afterFirstPicture(QObject* owner, bool trayShown, std::function<void()> then) {
    // A child of the owner, so it goes when the owner goes, and its timers with it, since they
    // name it as their context. A filled then_ doubles as the sign that nothing has run yet.
    class Waiter final : public QObject {
    public:
        Waiter(QObject* owner, std::function<void()> then) : QObject(owner), then_(std::move(then)) {}
        void fire() {
            // Several paints can each queue a call before the first one runs, and the timer below
            // adds one more. The first call takes then_; the others stop here.
            if (!then_) return;
            qApp->removeEventFilter(this);
            // Moved out and then cleared by hand, because a moved-from std::function is in no
            // specified state and the test above relies on an empty one. The local also keeps the
            // callable alive while it runs, even if the waiter is deleted meanwhile.
            const std::function<void()> then = std::move(then_);
            then_ = nullptr;
            deleteLater();
            then();
        }

    protected:
        bool eventFilter(QObject* object, QEvent* event) override {
            // A filter sees the event before the widget has painted, so the call is put off by a
            // zero timer. Returning false lets the paint itself go ahead.
            if (event->type() == QEvent::Paint && object->isWidgetType())
                QTimer::singleShot(0, this, [this] { fire(); });
            return false;
        }

    private:
        std::function<void()> then_;
    };
    auto* waiter = new Waiter(owner, std::move(then));
    if (!trayShown) {
        // With no tray icon there is no picture to wait for, but the work still runs on a later
        // turn, so launch() returns first in both cases.
        QTimer::singleShot(0, waiter, [waiter] { waiter->fire(); });
        return;
    }
    qApp->installEventFilter(waiter);
    QTimer::singleShot(std::chrono::milliseconds(200), waiter, [waiter] { waiter->fire(); });
}

// The autostart entry names the installed program when there is one, even if the running copy lies
// elsewhere; otherwise it names the running file.
std::string programForAutostart() {
    struct stat installed {};
    const std::string program(BuildInfo::installedProgram);
    // The check for a regular file is needed beside X_OK, since a directory that may be entered
    // passes X_OK too.
    if (::stat(program.c_str(), &installed) == 0 && S_ISREG(installed.st_mode) &&
        ::access(program.c_str(), X_OK) == 0)
        return program;
    return QFile::encodeName(QCoreApplication::applicationFilePath()).toStdString();
}

} // namespace

// Makes all but the tray and the windows, which wait for launch(). When another copy holds the
// data folder it stops early and leaves nearly every member empty.
AppController::AppController(LaunchEnvironment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment)), sink_(environment_.logFile) {
    // The demonstration touches nothing of the user's, so it does not claim the data folder either.
    if (!environment_.demo) {
        // The folder is made first because the single-instance claim below is given it.
        Store::makePrivateDirectory(environment_.dataFolder);
        single_ =
            std::make_unique<desktop::SingleInstance>(environment_.dataFolder, QDBusConnection::sessionBus());
        const auto start = single_->start();
        if (start.role == desktop::SingleInstance::Role::second) {
            // model_ stays null from here on: launch() and finish() return at once, and model(),
            // which dereferences it, must not be called.
            secondCopy_ = true;
            return;
        }
        // A request that comes before the model is made finds model_ null and is dropped.
        connect(single_.get(), &desktop::SingleInstance::openBoardRequested, this, [this] {
            if (model_) model_->setBoardOpen(true);
        });
        ShellLog::startupStep("single instance claimed");
    }

    desktopAppearance_ = std::make_unique<desktop::DesktopAppearance>(QDBusConnection::sessionBus());
    // Read before currentAppearance(), which resolves what the desktop says against these
    // overrides.
    appearanceOverrides_ = AppearanceOverrides::fromEnvironment(QProcessEnvironment::systemEnvironment());
    appearance_ = currentAppearance();
    ShellLog::startupStep("desktop appearance read");

    fileManager_ = std::make_unique<desktop::FileManager>(
        QDBusConnection::sessionBus(), [](const QUrl& url) { return QDesktopServices::openUrl(url); });
    scheduler_ = std::make_unique<QtScheduler>();
    executor_ = std::make_unique<ThreadPoolExecutor>(2, 4);

    // In the demonstration both pointers stay null, and the model is made without a store or a
    // journal.
    if (!environment_.demo) {
        if (environment_.lumaroHome)
            store_ = std::make_shared<Store>(environment_.dataFolder, Store::standardDelay);
        else
            store_ = Store::standard();
        if (environment_.journalFile) journal_ = std::make_shared<InflightJournal>(*environment_.journalFile);
    }
    // The sample paths lie in the sample home; measured from the user's, every route and folder would
    // read "… › you › …".
    const std::string& home = environment_.demo ? SampleData::home : environment_.home;
    // The demonstration reads no browser's records.
    AppModelSetup setup{.folders = {home, environment_.dataFolder, environment_.trashFolder,
                                    environment_.demo ? std::string() : environment_.configFolder,
                                    environment_.scratchFolder},
                        .store = store_,
                        .journal = journal_,
                        // A reading is read-only and useless once we quit: a quit does not wait for
                        // one under way (main ends the process past the text engine's teardown).
                        .textReader = std::make_shared<TextReader>(OperationQueue::AtEnd::leaveRunning),
                        // Decoded once the tray icon is drawn: its first picture needs none of it.
                        .historyLater = true};
    // The clock, the scheduler and the executor are members declared before model_, so they are
    // destroyed after it. Keep that order when adding members.
    model_ = std::make_unique<AppModel>(ModelSeams{clock_, *scheduler_, *executor_}, std::move(setup));
    ShellLog::startupStep("state read, model made");
    AppModel::version = std::string(BuildInfo::version);
    // Set here, long before the windows exist, so the effects that need a window look it up in
    // windows_ when they are called.
    model_->setEffects(liveEffects());
    // This has to come before the alerts are reported: log() writes through this hook and drops
    // the line when there is none.
    model_->hooks().log = sink_.hook();
    // Those the model found while it was made came before anyone listened.
    for (const AppModel::Alert& alert : model_->alerts())
        reportAlert(alert.text);
    connect(model_.get(), &AppModel::alerted, this,
            [this](const AppModel::Alert& alert) { reportAlert(alert.text); });
    mailbox_ = Mailbox::make(this);

    signals_ = std::make_unique<desktop::TerminationSignals>();
    connect(signals_.get(), &desktop::TerminationSignals::terminationRequested, this,
            [this] { requestQuit(); });
    // Until this exists requestQuit() quits at once; afterwards it hands the request over, and the
    // quit callback given here ends the event loop.
    quitWait_ = std::make_unique<QuitWait>(QuitWait::onModel(
        *model_, {.scheduler = *scheduler_,
                  .waiting = [](std::int64_t count) { ShellLog::waitingForMoves(static_cast<long>(count)); },
                  .quit = [] { QCoreApplication::quit(); }}));
    // The usual way into finish(). The destructor calls it as well, for a run whose event loop
    // never started or ended, and finished_ makes the second call do nothing.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { finish(); });
}

// Closes the mailbox before anything is taken down, then drops the parts that use the model while
// it still exists. The tray goes after the board, which may have been given the tray's menu. The
// watcher is left to member destruction, which comes before the model's because it is declared
// later.
AppController::~AppController() {
    finish();
    if (mailbox_) mailbox_->close();
    accessRecheck_.reset();
    quietRelease_.reset();
    hotKeys_.reset();
    settings_.reset();
    board_.reset();
    tags_.reset();
    tray_.reset();
}

void AppController::log(const std::string& line) const {
    if (model_ && model_->hooks().log) model_->hooks().log(line);
}

void AppController::reportAlert(const std::string& text) const {
    log("alert: " + text);
    ShellLog::alert(QString::fromStdString(text));
}

void AppController::launch() {
    if (secondCopy_) return;
    // The demonstration makes its windows at once and returns before the journal, the hooks and
    // the watch.
    if (environment_.demo) {
        createTray();
        createWindows();
        runDemo();
        return;
    }

    // Before anything could move a file, the tray menu's Undo included.
    if (journal_) {
        if (const auto& spoiled = journal_->spoiled())
            ShellLog::journalSetAside(QString::fromStdString(spoiled->reason),
                                      spoiled->keptAs ? QFile::decodeName(spoiled->keptAs->c_str())
                                                      : QString());
        const auto removed = model_->recoverInterruptedMoves();
        if (removed > 0) ShellLog::removedUnfinishedCopies(static_cast<long>(removed));
    }
    ShellLog::startupStep("journal swept");
    createTray();
    ShellLog::startupStep("tray item made");
    // The rest waits until the tray icon has its first picture: the panels, the hot keys and the
    // watch are not needed for it, and the icon is what says Lumaro is there.
    afterFirstPicture(this, tray_->isShown(), [this] {
        ShellLog::startupStep("tray icon drawn");
        // The tray's menuOpening may have asked for the history already, if the menu was opened
        // before this turn.
        model_->loadHistory();
        ShellLog::startupStep("history read");
        createWindows();
        ShellLog::startupStep("panels and hot keys made");
        // Installed before either branch: on a first run nothing watches yet, and it is the
        // startWatching hook that lets the model begin once the welcome is done.
        installHooks();
        if (model_->state().welcomed) {
            startWatching();
            ShellLog::startupStep("watching");
        } else {
            QTimer::singleShot(500, this, [this] { model_->setBoardOpen(true); });
        }
    });
}

void AppController::runDemo() {
    model_->loadPreview(SampleData::departures(), {}, SampleData::history(), SampleData::routes());
    // The tags come a moment later, as they would for files that just arrived.
    QTimer::singleShot(800, this, [this] {
        const std::vector<Departure> samples = SampleData::departures();
        // Shows the last two samples: with five of them the indexes are 3 and 4, with one it is 0,
        // and with none the loop does not run. Without the size test the unsigned subtraction
        // would wrap round.
        for (std::size_t i = samples.size() >= 2 ? samples.size() - 2 : 0; i < samples.size(); ++i)
            model_->showTag(samples[i].id());
    });
    if (environment_.panelSnapshot) snapshotPanels(*environment_.panelSnapshot);
}

void AppController::snapshotPanels(const std::string& folder) {
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    const auto inFolder = [folder](const char* name) { return Paths::appending(folder, name); };
    // Two seconds lie well past the 800 ms after which runDemo() shows its tags, so the first
    // pictures have them.
    QTimer::singleShot(2000, this, [this, inFolder] {
        if (!tags_ || !board_) return;
        PanelSnapshot::writeFile(inFolder("panel-tags.png"), PanelSnapshot::png(*tags_));
        PanelSnapshot::writeFile(inFolder("panel-tab.png"), PanelSnapshot::png(*board_));
        const ScreenFlip flip = ActiveScreen::layout().flip;
        // Shared because the inner timer fires after this lambda has returned. The frames of the
        // closed state wait in it until those of the open board join them.
        auto frames = std::make_shared<PanelFrames>();
        frames->tags = flip.toScreen(QRectF(tags_->geometry()));
        frames->tagsVisible = tags_->isVisible();
        frames->tab = flip.toScreen(QRectF(board_->geometry()));
        frames->tabVisible = board_->isVisible();
        model_->setBoardOpen(true);
        QTimer::singleShot(1000, this, [this, inFolder, frames] {
            PanelSnapshot::writeFile(inFolder("panel-board.png"), PanelSnapshot::png(*board_));
            const ScreenFlip flip = ActiveScreen::layout().flip;
            // When no current screen is found, open stays unset and the text is written from the
            // closed frames alone.
            if (const auto screen = ActiveScreen::current())
                frames->open = PanelFrames::Open{.board = flip.toScreen(QRectF(board_->geometry())),
                                                 .boardKey = board_->isActiveWindow(),
                                                 .screen = *screen};
            const std::string text = framesText(*frames);
            PanelSnapshot::writeFile(inFolder("frames.txt"), QByteArray::fromStdString(text));
            // Goes through requestQuit() like any other quit, so finish() runs here too.
            requestQuit();
        });
    });
}

// Runs before createWindows(), so nothing here may count on a panel being there.
void AppController::createTray() {
    tray_ = std::make_unique<Tray>(Tray::Setup{
        .model = *model_,
        .clock = clock_,
        .shell = {.openSettings =
                      [this] {
                          // Empty until createWindows() has run, and the tray menu can be used
                          // before that.
                          if (windows_.openSettings) windows_.openSettings();
                      },
                  .about =
                      [this] {
                          QMessageBox::about(dialogParent(), QString::fromUtf8(Wording::aboutTitle),
                                             Links::aboutText());
                      },
                  .quit = [this] { requestQuit(); },
                  .openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); }},
        .scheme = [this] { return appearance_.scheme; },
        .menuOpening =
            [this] {
                // A menu opened before the history is in lists its recent moves all the same.
                model_->loadHistory();
                if (!environment_.demo) model_->checkAccess();
            },
    });
}

// The order matters: the tray must exist already, the tags come before the board, whose signals
// use them unchecked, and windows_ is filled once the board is there.
void AppController::createWindows() {
    desktop::X11Session* session = nullptr;
    // Static, because the panels' hooks keep a pointer to the session and must not outlive it. The
    // event filter below is static for a like reason: Qt does not take ownership of it.
    static std::optional<desktop::X11Session> qtSession;
    qtSession = desktop::X11Session::ofQt();
    if (qtSession) {
        session = &*qtSession;
        static desktop::GrabFocusFilter grabFocus;
        qApp->installNativeEventFilter(&grabFocus);
    }

    // With no X session to ask, the panels are told that a compositor is running.
    const bool compositor = session ? session->compositorRunning() : true;
    auto tagDesktop = panelDesktop<TagPanel::Desktop>(session, compositor);
    // Looked up on each call, since the tags are made first and board_ is still null at that
    // point.
    tagDesktop.openBoard = [this]() -> std::optional<QRect> {
        return board_ ? board_->openBoardFrame() : std::nullopt;
    };
    tags_ = std::make_unique<TagPanel>(*model_, *scheduler_, appearance_, std::move(tagDesktop));
    hotKeys_ = std::make_unique<HotKeys>(*model_,
                                         environment_.demo ? HotKeys::Pause::never : HotKeys::Pause::follow);

    // The demonstration never checks folder access: not here, nor when the menu opens or a window
    // is shown.
    if (!environment_.demo)
        accessRecheck_ = std::make_unique<AccessRecheck>(*model_, *scheduler_, [this] { model_->checkAccess(); });
    quietRelease_ = std::make_unique<QuietRelease>(
        *model_, *scheduler_,
        QuietRelease::Heap{.heldFree = sys::HeapRelease::heldFree, .handBack = sys::HeapRelease::handBack});
    if (desktopAppearance_) {
        // Connected only once tags_ exists, as the handler uses it unchecked. The board is made
        // further down, hence the test for it.
        connect(desktopAppearance_.get(), &desktop::DesktopAppearance::colorSchemeChanged, this, [this] {
            appearance_ = currentAppearance();
            tags_->setAppearance(appearance_);
            if (board_) {
                board_->setScheme(appearance_.scheme);
                board_->setReduceMotion(appearance_.reduceMotion);
            }
            tray_->refresh();
        });
    }

    auto boardDesktop = panelDesktop<BoardPanel::Desktop>(session, compositor);
    if (session) {
        // These need the X session; without one the board keeps its own defaults.
        boardDesktop.floatingTab = true;
        boardDesktop.withdrawn = [session](QWidget& window) {
            return session->isWithdrawn(static_cast<std::uint32_t>(window.winId()));
        };
        boardDesktop.keyboardWindow = [session] { return session->activeWindowId(); };
        boardDesktop.giveKeyboard = [session](std::uint32_t window, QWidget& from) {
            (void)session->activate(window, static_cast<std::uint32_t>(from.winId()));
        };
    }
    board_ = std::make_unique<BoardPanel>(*model_, std::move(boardDesktop));
    // The board takes scheme and motion through setters, where the tags took the whole appearance
    // when made. The colour scheme handler above repeats these calls, so a new setting belongs in
    // both places.
    board_->setScheme(appearance_.scheme);
    board_->setReduceMotion(appearance_.reduceMotion);
    // With no tray icon its menu would be out of reach, so the board's tab offers it instead.
    if (!tray_->isShown()) board_->setTabMenu(tray_->menu());
    // Looks openSettings up when the key is pressed, because that function is set only at the end
    // of this method. The lambda captures nothing but this, so openSettings can keep a copy of it.
    const auto appKeys = [this](QWidget& window) {
        AppKeys::addTo(
            window,
            [this] {
                if (windows_.openSettings) windows_.openSettings();
            },
            [this] { requestQuit(); });
    };
    appKeys(*board_);
    connect(board_.get(), &BoardPanel::opened, this, [this] { windowShown(); });
    // Both float at the same height; the tags are short-lived and must not be hidden under the board.
    connect(board_.get(), &BoardPanel::raised, this, [this] {
        tags_->boardChanged();
        if (tags_->isVisible()) tags_->raise();
    });
    connect(board_.get(), &BoardPanel::frameChanged, this, [this] { tags_->boardChanged(); });
    // The tags and the closed tab float outside the window manager's layers (above full-screen
    // windows too), so each restack by the window manager may have covered them: they rise again on
    // the next turn, the tags last.
    stacking_ = std::make_unique<desktop::StackingWatch>([this] {
        // A burst of restacks leads to one raise: while a turn is queued, further reports are
        // ignored.
        if (raiseQueued_) return;
        raiseQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before the raising, so a restack reported from now on queues a turn of its
            // own.
            raiseQueued_ = false;
            // Only the closed tab is lifted here; the open board keeps its place among the other
            // windows.
            if (board_ && board_->isVisible() && !model_->boardOpen()) board_->raise();
            if (tags_ && tags_->isVisible()) tags_->raise();
        });
    });
    // These use board_ unchecked and so are set only after it is made. The effects test each
    // function before calling it, because the model may ask earlier.
    windows_.boardChoosing = [this](bool choosing) { board_->setChoosing(choosing); };
    windows_.preview = [this](const std::optional<std::string>& path) { board_->preview(path); };
    windows_.isPreviewing = [this] { return board_->isPreviewing(); };
    // Above the open board, never behind it; the closed tab is no parent: a dialog centred on it would
    // hide it.
    windows_.dialogParent = [this]() -> QWidget* {
        return board_->isVisible() && model_->boardOpen() ? board_.get() : nullptr;
    };

    // The settings window is made when first asked for and kept; "Settings…" brings it forward.
    windows_.openSettings = [this, appKeys] {
        if (!model_) return;
        if (!settings_) {
            settings_ = std::make_unique<SettingsView>(*model_, appearance_);
            settings_->setWindowTitle(QString::fromUtf8(Wording::settingsTitle));
            appKeys(*settings_);
            // The global grabs would swallow the very keys being recorded.
            connect(settings_.get(), &SettingsView::recordingChanged, this, [this](bool recording) {
                if (!hotKeys_) return;
                if (recording)
                    hotKeys_->suspend();
                else
                    hotKeys_->resume();
            });
        }
        // For a window that is already open show() changes nothing, so it also has to be raised
        // and activated.
        settings_->show();
        settings_->raise();
        settings_->activateWindow();
        // On every opening, not just the first, since folder access may have changed in between.
        windowShown();
    };
}

Appearance AppController::currentAppearance() const {
    // The plain record from the look, not the service of the same name in desktop::. Its scheme
    // stays unset when the desktop gives none, which leaves resolve() the lightness of the palette
    // and the overrides to go by.
    DesktopAppearance seen;
    if (desktopAppearance_ && desktopAppearance_->colorScheme() != desktop::ColorScheme::unknown)
        seen.scheme = schemeOf(desktopAppearance_->colorScheme());
    if (desktopAppearance_) seen.reduceMotion = desktopAppearance_->reduceMotion();
    seen.windowLightness = schemeFromWindowLightness(QApplication::palette());
    return Appearance::resolve(seen, appearanceOverrides_);
}

void AppController::windowShown() {
    if (model_ && !environment_.demo) model_->checkAccess();
}

// Prefers whichever window of ours is active, then the open board; null means a dialog without a
// parent.
QWidget* AppController::dialogParent() const {
    if (QWidget* active = QApplication::activeWindow()) return active;
    return windows_.dialogParent ? windows_.dialogParent() : nullptr;
}

// The caller has to show the dialog: it is closing that deletes it, and without a parent nothing
// else would.
QFileDialog* AppController::fileDialog(const std::string& caption) const {
    auto* dialog = new QFileDialog(dialogParent(), QString::fromUtf8(caption));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

void AppController::openDialog(QFileDialog* dialog, Effects::Chosen done) {
    // Shown, not exec()'d: no event loop nested inside whatever asked. Modal to the whole program, not
    // to its parent as open() would make it: a chooser asked from a tag has none, and the tag's button
    // then opened a second chooser over the first.
    connect(dialog, &QDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        // The dialog can still be read here, as WA_DeleteOnClose deletes it on a later turn. A
        // cancel, an empty selection and a name that chosenPath() refuses all reach done as
        // nothing.
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? chosenPath(files.front()) : std::nullopt);
    });
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
}

Effects AppController::liveEffects() {
    Effects effects;
    effects.chooseFolder = [this](const std::string& message, const std::optional<std::string>& start,
                                  const std::string& accept, Effects::Chosen done) {
        auto* dialog = fileDialog(message);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setLabelText(QFileDialog::Accept, QString::fromUtf8(accept));
        // The path is bytes in the file system's encoding and so goes through decodeName, while
        // captions and labels are UTF-8 text.
        if (start) dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(*start)));
        if (windows_.boardChoosing) windows_.boardChoosing(true);
        openDialog(dialog, [this, done = std::move(done)](std::optional<std::string> chosen) {
            // Released before the answer is passed on, so done already finds the board out of its
            // choosing state. It happens on a cancel too.
            if (windows_.boardChoosing) windows_.boardChoosing(false);
            done(std::move(chosen));
        });
    };
    effects.reveal = [this](const std::string& path) { fileManager_->reveal(path); };
    effects.open = [](const std::string& target) { QDesktopServices::openUrl(desktop::fileUrl(target)); };
    effects.frontmostAppName = []() -> std::optional<std::string> {
        // Looked up on the first call and kept for the whole run, even when the answer is that
        // there is no X session.
        static const auto session = desktop::X11Session::ofQt();
        if (!session) return std::nullopt;
        return desktop::frontApplicationName(*session, QCoreApplication::applicationName().toStdString());
    };
    effects.setLaunchAtLogin = [this](bool on) {
        const desktop::Autostart autostart(environment_.configFolder);
        const auto outcome = autostart.setEnabled(on, programForAutostart());
        if (outcome.failure) ShellLog::openAtLoginFailed(QString::fromStdString(*outcome.failure));
        // Answers with the state Autostart reports, not the one asked for; after a failure the two
        // can differ.
        return outcome.enabled;
    };
    effects.launchAtLogin = [this] { return desktop::Autostart(environment_.configFolder).isEnabled(); };
    effects.copyToClipboard = [](const std::string& text) {
        QGuiApplication::clipboard()->setText(QString::fromUtf8(text));
    };
    effects.preview = [this](const std::optional<std::string>& path) {
        if (windows_.preview) windows_.preview(path);
    };
    effects.isPreviewing = [this] { return windows_.isPreviewing && windows_.isPreviewing(); };
    effects.chooseSaveFile = [this](const std::string& title, const std::string& name, Effects::Chosen done) {
        auto* dialog = fileDialog(title);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
        // A name typed without an ending gets this one: rules is saved as rules.json.
        dialog->setDefaultSuffix(QStringLiteral("json"));
        dialog->selectFile(QString::fromUtf8(name));
        openDialog(dialog, std::move(done));
    };
    effects.chooseFile = [this](const std::string& message, const std::string& accept, Effects::Chosen done) {
        auto* dialog = fileDialog(message);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
        dialog->setLabelText(QFileDialog::Accept, QString::fromUtf8(accept));
        openDialog(dialog, std::move(done));
    };
    return effects;
}

void AppController::installHooks() {
    AppModel::ShellHooks& hooks = model_->hooks();
    hooks.startWatching = [this] { startWatching(); };
    // Before the welcome nothing watches yet, and a change of folders must not start it early.
    hooks.watchedFoldersChanged = [this] {
        // No event to start from is passed: only startWatching() asks for a replay.
        if (watcher_) restartWatcher(std::nullopt);
    };
    hooks.resumePoint = [this]() -> std::optional<WatchResume> {
        // Until the watch has begun there is no position to resume from.
        if (!watcher_) return std::nullopt;
        return watcher_->resumePoint(clock_.now());
    };
}

// Works out what can be replayed since the last run, starts the watcher from there and hands the
// model the catch-up. With no saved position it starts without a replay, and the baseline gets no
// catch-up.
void AppController::startWatching() {
    const std::optional<WatchResume> resume = model_->state().resume;
    const LumaroSettings& settings = model_->settings();
    std::optional<CatchUp> catchUp;
    std::optional<std::uint64_t> since;
    if (resume) {
        const auto roots = Watcher::roots(environment_.home, settings.watched);
        const auto replayable = Watcher::replayable(*resume, roots);
        std::vector<std::string> replayed;
        for (const std::string& folder : settings.watched) {
            const std::string canonical = Paths::canonical(folder);
            for (const std::string& root : replayable) {
                // The slash keeps neighbours apart: under the root /home/you/Downloads the folder
                // /home/you/Downloads/in matches, but /home/you/Downloads-old does not. The break
                // lists a folder once even when two roots cover it.
                if (canonical == root || canonical.starts_with(root + "/")) {
                    replayed.push_back(canonical);
                    break;
                }
            }
        }
        // When no watched folder can be replayed, since stays empty and the watcher starts without
        // a past event. The catch-up is still made, with its time and an empty list, so the
        // baseline knows when the last run ended.
        if (!replayed.empty()) since = resume->eventID;
        catchUp.emplace(resume->at, replayed);
        log("catch-up from " + utcText(resume->at) + " event=" + std::to_string(resume->eventID) +
            " replaying=" + quotedList(replayed));
    }
    // The watch comes first, so a file that lands while the baseline lists the folders is still seen.
    restartWatcher(since);
    model_->baseline(std::move(catchUp));
    log("started home=" + environment_.home + " watching=" + quotedList(settings.watched) +
        " routes=" + std::to_string(model_->routes().size()));
}

void AppController::restartWatcher(std::optional<std::uint64_t> since) {
    // The old watcher is stopped and gone before the new one is made, so two never report the same
    // change to the model.
    if (watcher_) watcher_->stop();
    watcher_.reset();
    const std::string& home = environment_.home;
    // The model owns the scope and outlives every watcher.
    std::shared_ptr<WatchScope> scope(std::shared_ptr<WatchScope>(), &model_->scope());
    // The log callback gets copies of these two rather than this. It posts each line to the
    // mailbox instead of calling the hook directly, and looks the hook up only when the posted
    // call runs.
    auto mailbox = mailbox_;
    AppModel* model = model_.get();
    watcher_ = std::make_unique<Watcher>(
        Watcher::roots(home, model_->settings().watched), Watcher::defaultExclusions(home), std::move(scope),
        since, model_->eventSink(),
        [mailbox, model](const std::string& line) {
            mailbox->post([model, line] {
                if (model->hooks().log) model->hooks().log(line);
            });
        });
    if (const auto refused = watcher_->start()) ShellLog::watchingRefused(*refused);
}

void AppController::requestQuit() {
    // Heap release is stopped as soon as a quit is asked for, even if running moves still hold the
    // quit back.
    if (quietRelease_) quietRelease_->stop();
    if (quitWait_)
        quitWait_->request();
    else
        QCoreApplication::quit();
}

// Does nothing for a second copy, which has no model, or on a second call.
void AppController::finish() {
    if (finished_ || !model_) return;
    finished_ = true;
    if (quietRelease_) quietRelease_->stop();
    model_->stopReadingText();
    // The position is remembered before the watcher is stopped, and the flush comes last so that
    // it takes in what the steps before it changed.
    if (!environment_.demo) model_->rememberWatchPosition();
    if (watcher_) watcher_->stop();
    model_->flush();
}

} // namespace lumaro
