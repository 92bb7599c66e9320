/*
 * Drives the settings window as a user would, by clicks, key events and scripted dialog answers,
 * and then checks both what the window shows and what the model stores. Each test builds its own
 * scene: a state is arranged, handed to the kit's model, and a view is made over that model.
 * Widgets are found by object name, so those names are part of what the tests rely on. Steps and
 * table cases within one test often share a scene, which makes their order matter. The last test
 * writes pictures of the window to disk instead of judging its contents.
 */
#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Settings/SettingsView.h"
#include "LumaroUI/Settings/ShortcutRecorder.h"
#include "Support/ModelKit/ModelKit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using test::ModelKit;

// A settings window over a welcomed model in a temporary home; dialogs answer from the kit's scripts.
struct SettingsScene {
    // The arranging callback runs before the model and view exist, so the view's first reading
    // already sees its changes. The state is then moved into the kit; later changes have to go
    // through the model.
    explicit SettingsScene(std::function<void(LumaroState&)> arrange = {},
                           ColorScheme scheme = ColorScheme::light) {
        LumaroState state = LumaroState::fresh(kit.home.path());
        if (arrange) arrange(state);
        kit.build(ModelKit::Options().given(std::move(state)).alreadyWelcomed());
        view = std::make_unique<SettingsView>(kit.model(), Appearance{scheme, true});
    }

    [[nodiscard]] AppModel& model() { return kit.model(); }
    template <typename W = QPushButton>
    [[nodiscard]] W& find(const char* name) {
        // The lookup matches both type and object name, so a checkbox or label needs its type
        // spelled out; the default finds push buttons only. The name must exist in the view, since
        // callers get a reference.
        W* widget = view->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }
    [[nodiscard]] QString banner() {
        // Visibility is asked relative to the view, so this works in tests that never show the
        // window. An empty string stands for a hidden banner, whatever text its label still holds.
        return find<QWidget>("banner").isVisibleTo(view.get()) ? find<QLabel>("bannerText").text()
                                                               : QString();
    }
    [[nodiscard]] bool bannerIsProblem() {
        QLabel& icon = find<QLabel>("bannerIcon");
        // A drawn mark in its own colour, never a character in the text's grey.
        EXPECT_TRUE(icon.text().isEmpty()) << icon.text().toStdString();
        // The property decides which kind of banner this is; the symbol name and the colour
        // actually drawn must then agree with it. A disagreement fails the test here, so callers
        // only compare the returned flag.
        const bool problem = icon.property("problem").toBool();
        EXPECT_EQ(icon.property("symbol").toString(),
                  problem ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
        const int hue = strongestHue(icon.pixmap().toImage());
        if (problem)
            EXPECT_TRUE(hue >= 20 && hue <= 45) << "orange, not hue " << hue;
        else
            EXPECT_TRUE(hue >= 90 && hue <= 150) << "green, not hue " << hue;
        return problem;
    }
    // The hue of the most saturated opaque pixel; -1 for a grey or empty picture.
    [[nodiscard]] static int strongestHue(const QImage& image) {
        int best = 0, hue = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Nearly transparent edge pixels are skipped, because blending can distort their
                // colour. Among the rest the most saturated pixel wins, so a white mark inside a
                // coloured shape does not hide the shape's hue.
                if (c.alpha() > 200 && c.hsvSaturation() > best) {
                    best = c.hsvSaturation();
                    hue = c.hsvHue();
                }
            }
        return best > 100 ? hue : -1;
    }
    [[nodiscard]] std::vector<QWidget*> rows(const char* name) {
        std::vector<QWidget*> out;
        // Hidden widgets are left out, so the count is the number of rows a user would see.
        for (QWidget* w : view->findChildren<QWidget*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(view.get())) out.push_back(w);
        return out;
    }
    [[nodiscard]] QWidget& folderRow(const std::string& path) {
        // Rows are matched by the path exactly as listed in the settings; a symlink's real path
        // would not find its row.
        for (QWidget* row : rows("folderRow"))
            if (row->property("path").toString().toStdString() == path) return *row;
        ADD_FAILURE() << "no row for " << path;
        // The view is returned only so that the reference is valid after the recorded failure.
        return *view;
    }
    void chooseNext(std::optional<std::string> folder) {
        // Queues the answer for the next folder dialog; an empty optional plays a cancelled one.
        // It must be queued before the click that opens the dialog.
        kit.effects.chosenFolders.push_back(std::move(folder));
    }

    // The kit is declared before the view because the view uses its model: members are destroyed
    // in reverse order, so the view goes first.
    ModelKit kit;
    std::unique_ptr<SettingsView> view;
};

TEST(SettingsBanner, RefusalsStandOverTransferResultsUntilOK) {
    SettingsScene scene;
    std::filesystem::create_directories(scene.kit.home / "Library/Stuff");
    const std::string exportFile = scene.kit.home / "routes.json";
    const std::string library = scene.kit.home / "Library/Stuff";
    const std::string documents = scene.kit.home / "Documents";
    // The expected wording comes from the model itself. Should the model accept the folder, the
    // fallback text matches no banner and the refusal steps fail visibly.
    const std::string refusal = scene.model().watchProblem(library).value_or("(accepted)");

    struct Step {
        const char* what;
        std::function<void(SettingsScene&)> act;
        // Besides exact text, "*" means the export's report, and "?" means some text whose wording
        // is left open.
        std::string shown; // empty: no banner
        bool problem;
    };
    // The steps run in order on one scene, each starting from the banner the previous one left.
    // The export report is covered by the folder refusal, survives a cancelled dialog, and returns
    // once a folder is accepted. OK then clears it, so the failed import starts from an empty
    // banner.
    const Step steps[] = {
        {"nothing yet", [](SettingsScene&) {}, "", false},
        {"export",
         [&](SettingsScene& s) {
             s.kit.effects.savedFiles.push_back(exportFile);
             s.find("exportRoutes").click();
         },
         "*", false},
        {"cancelled import", [](SettingsScene& s) { s.find("importRoutes").click(); }, "*", false},
        {"refused folder",
         [&](SettingsScene& s) {
             s.chooseNext(library);
             s.find("addFolder").click();
         },
         refusal, true},
        {"cancelled folder",
         [](SettingsScene& s) {
             s.chooseNext(std::nullopt);
             s.find("addFolder").click();
         },
         refusal, true},
        {"accepted folder",
         [&](SettingsScene& s) {
             s.chooseNext(documents);
             s.find("addFolder").click();
         },
         "*", false},
        {"OK", [](SettingsScene& s) { s.find("bannerOK").click(); }, "", false},
        {"unreadable import",
         [&](SettingsScene& s) {
             // The path offered for import is a directory, so it cannot be read as a routes file.
             s.kit.effects.openedFiles.push_back(library);
             s.find("importRoutes").click();
         },
         "?", true},
        {"closed and opened again",
         [](SettingsScene& s) {
             s.view->close();
             s.view->show();
         },
         "", false},
    };
    QString exportText;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(scene);
        const QString shown = scene.banner();
        // With no banner there is no icon to judge, so the step ends here.
        if (step.shown.empty()) {
            EXPECT_TRUE(shown.isEmpty()) << shown.toStdString();
            continue;
        }
        if (step.shown == "*") { // the export's own report comes back
            // The first "*" step records the report and later ones must repeat it word for word,
            // so the test does not fix its wording.
            if (exportText.isEmpty()) exportText = shown;
            EXPECT_FALSE(shown.isEmpty());
            EXPECT_EQ(shown, exportText);
        } else if (step.shown != "?") {
            EXPECT_EQ(shown.toStdString(), step.shown);
        } else {
            EXPECT_FALSE(shown.isEmpty());
        }
        EXPECT_EQ(scene.bannerIsProblem(), step.problem);
    }
    const auto& watched = scene.model().settings().watched;
    // The accepted folder must be listed exactly once, and the refused one not at all.
    EXPECT_EQ(std::count(watched.begin(), watched.end(), documents), 1);
    EXPECT_EQ(std::count(watched.begin(), watched.end(), library), 0);
}

TEST(SettingsSections, ShowAFixedModel) {
    std::string downloads, desktop;
    SettingsScene scene([&](LumaroState& state) {
        LumaroSettings& s = state.settings;
        // A fresh state must already watch at least two folders; with fewer, at() throws and the
        // test stops.
        downloads = s.watched.at(0);
        desktop = s.watched.at(1);
        s.pausedFolders = {downloads};
        s.screenshotsOnly = {desktop};
        s.ignore = {".log", "invoice-*"};
        s.clashes = ClashPolicy::ask;
        s.boardPosition = BoardPosition(BoardEdge::right, 0.3);
        s.tagSeconds = 45; // hand-edited beyond the slider's end
        s.showTags = false;
        s.readScreenshotText = false;
        s.pauseShortcut = KeyShortcut{35, KeyShortcut::control | KeyShortcut::option, "P"};
    });
    scene.model().setPauseShortcutProblem(std::string("Another program already uses Ctrl+Alt+P."));
    scene.view->show();

    QWidget& downRow = scene.folderRow(downloads);
    QWidget& deskRow = scene.folderRow(desktop);
    struct Expect {
        const char* what;
        QString shown;
        QString wanted;
    };
    // Tries a combo box, then a button, then a label under the same name. A disabled button gets "
    // (off)" added, so a row expecting plain "Remove" also proves that the button is enabled.
    auto child = [](QWidget& row, const char* name) -> QString {
        if (auto* combo = row.findChild<QComboBox*>(QString::fromLatin1(name))) return combo->currentText();
        if (auto* button = row.findChild<QPushButton*>(QString::fromLatin1(name)))
            return button->text() + (button->isEnabled() ? "" : " (off)");
        auto* label = row.findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QStringLiteral("(none)");
    };
    const auto symbolOf = [](QWidget& row) {
        auto* symbol = row.findChild<QLabel*>(QStringLiteral("symbol"));
        // The symbol's name counts only if a picture is really set; a label with the property but
        // no pixmap reads as "(none)".
        return symbol && !symbol->pixmap().isNull() ? symbol->property("symbol").toString() : QStringLiteral("(none)");
    };
    const Expect table[] = {
        {"downloads paused word", child(downRow, "pausedWord"), "Paused"},
        {"downloads pause button", child(downRow, "pause"), "Resume"},
        {"downloads sort", child(downRow, "sort"), "All Files"},
        {"desktop paused word", child(deskRow, "pausedWord"), "(none)"},
        {"desktop pause button", child(deskRow, "pause"), "Pause"},
        {"desktop sort", child(deskRow, "sort"), "Screenshots Only"},
        {"remove with two folders", child(deskRow, "remove"), "Remove"},
        {"duration clamped", QString::number(scene.find<QSlider>("tagDuration").value()), "30"},
        {"clashes", scene.find<QComboBox>("clashes").currentText(), "Ask"},
        {"ignore rows", QString::number(scene.rows("ignoreRow").size()), "2"},
        {"folder symbol", symbolOf(downRow), "folder"},
        {"extension symbol", symbolOf(*scene.rows("ignoreRow").at(0)), "doc"},
        {"pattern symbol", symbolOf(*scene.rows("ignoreRow").at(1)), "textformat.abc"},
        {"reset position", child(*scene.view, "resetPosition"), "Reset"},
        {"shortcut", scene.find("recordShortcut").text(), "Ctrl+Alt+P"},
        {"shortcut problem", scene.find<QLabel>("pauseShortcutProblem").text(),
         "Another program already uses Ctrl+Alt+P."},
        {"learned", scene.find<QLabel>("learned").text(), "0 routes · 0 moves"},
    };
    for (const Expect& e : table)
        EXPECT_EQ(e.shown.toStdString(), e.wanted.toStdString()) << e.what;
    bool sawRightEdge = false;
    // The position label is searched for by its text among all the labels rather than by object
    // name.
    for (QLabel* label : scene.view->findChildren<QLabel*>())
        sawRightEdge |= label->text() == "Right edge";
    EXPECT_TRUE(sawRightEdge);
    // The slider shows 30 while the model keeps 45: filling the controls must not send their
    // values back as edits.
    EXPECT_EQ(scene.model().settings().tagSeconds, 45) << "showing a clamped value writes nothing";

    // The arranged position differs from the standard one, so the button starts enabled; after the
    // reset there is nothing left to undo and it must be disabled.
    scene.find("resetPosition").click();
    EXPECT_EQ(scene.model().settings().boardPosition, BoardPosition::standard());
    EXPECT_FALSE(scene.find("resetPosition").isEnabled());
}

TEST(SettingsSections, FolderMarksFollowTheCanonicalPath) {
    std::string link;
    SettingsScene scene([&](LumaroState& state) {
        // The link replaces the folder in the watched list, while the screenshots mark names the
        // folder behind it. The two strings differ, so only a comparison of canonical paths can
        // join them.
        link = state.settings.watched.at(1) + "-link";
        std::filesystem::create_directory_symlink(state.settings.watched.at(1), link);
        state.settings.watched.at(1) = link;
        state.settings.screenshotsOnly = {Paths::canonical(link)}; // stored under the real path
    });
    QComboBox* sort = scene.folderRow(link).findChild<QComboBox*>("sort");
    ASSERT_NE(sort, nullptr);
    EXPECT_EQ(sort->currentText(), "Screenshots Only");
    sort->setCurrentIndex(0);
    // Qt emits activated only when a user picks an entry, not when the index is set from code, so
    // the test sends it by hand.
    Q_EMIT sort->activated(0);
    EXPECT_TRUE(scene.model().settings().screenshotsOnly.empty());
    // The combo box is looked up again, so the test does not depend on the old row surviving the
    // settings change.
    sort = scene.folderRow(link).findChild<QComboBox*>("sort");
    sort->setCurrentIndex(1);
    Q_EMIT sort->activated(1);
    EXPECT_EQ(scene.model().settings().screenshotsOnly, std::vector<std::string>{link}) << "stored as listed";

    // The mark is put back under the real path, so removing the link's row has to clear a mark
    // spelled differently from the row.
    scene.model().update([&](LumaroSettings& s) { s.screenshotsOnly = {Paths::canonical(link)}; });
    scene.folderRow(link).findChild<QPushButton*>("remove")->click();
    EXPECT_EQ(scene.model().settings().watched.size(), 1U);
    EXPECT_TRUE(scene.model().settings().screenshotsOnly.empty());
    // Lets queued events run before the remaining row is examined.
    QApplication::processEvents();
    EXPECT_FALSE(scene.rows("folderRow").at(0)->findChild<QPushButton*>("remove")->isEnabled())
        << "the last folder cannot be removed";
}

TEST(SettingsIgnoreList, RefusalsShowInTheBannerAndKeepTheField) {
    SettingsScene scene([](LumaroState& state) { state.settings.ignore = {".log"}; });
    auto& field = scene.find<QLineEdit>("newIgnore");
    struct Case {
        const char* typed;
        const char* banner; // empty: accepted
        const char* fieldAfter;
        std::vector<std::string> list;
    };
    // The cases share one scene, so the list builds up. ".LOG" is accepted without a second entry,
    // because ".log" is already there. An accepted entry empties the field and clears the previous
    // refusal, while a refused one leaves the typed text to be corrected.
    const Case cases[] = {
        {"  ", "Type an extension like .log or a name pattern like invoice-*.", "  ", {".log"}},
        {"bills/invoice",
         "Ignore entries are file names, not folders: leave out / and :.",
         "bills/invoice",
         {".log"}},
        {"*.*",
         "That would ignore every file. To stop sorting for a while, use Pause in the tray menu.",
         "*.*",
         {".log"}},
        {".LOG", "", "", {".log"}},
        {"invoice-*", "", "", {".log", "invoice-*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field.setText(QString::fromUtf8(c.typed));
        // A real Return key event is sent to the field, so the path from keyboard to settings is
        // tested, not just the button.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(&field, &enter);
        EXPECT_EQ(scene.banner().toStdString(), c.banner);
        EXPECT_EQ(field.text().toStdString(), c.fieldAfter);
        EXPECT_EQ(scene.model().settings().ignore, c.list);
    }
    field.setText(" \t");
    // Blank text disables the button, while Return on blank text, as in the first case, explains
    // what to type.
    EXPECT_FALSE(scene.find("addIgnore").isEnabled());
}

TEST(ShortcutRecorder, JudgesKeyPresses) {
    using O = ShortcutRecorder::Outcome;
    const auto ctrl = Qt::ControlModifier;
    const auto alt = Qt::AltModifier;
    const auto shift = Qt::ShiftModifier;
    const auto super = Qt::MetaModifier;
    struct Case {
        int key;
        Qt::KeyboardModifiers modifiers;
        O outcome;
    };
    // Qt's Control, Alt, Shift and Meta are stored as control, option, shift and command.
    const std::uint32_t ctrlAlt = KeyShortcut::control | KeyShortcut::option;
    // Ctrl+Alt+Space is refused because it opens the board, yet adding Shift makes it a different,
    // allowed shortcut. A shifted character goes back to its key: "!" is kept as "1". A key
    // without a name of its own shows its code, as in "Key 115". Escape ends with neither a
    // shortcut nor a problem, and Control by itself gives the default outcome.
    const Case cases[] = {
        {Qt::Key_P, ctrl | alt, {true, KeyShortcut{35, ctrlAlt, "P"}, {}, true}},
        {Qt::Key_P, shift, {false, {}, std::string(Wording::needsModifier), false}},
        {Qt::Key_P, {}, {false, {}, std::string(Wording::needsModifier), false}},
        {Qt::Key_Space, ctrl | alt, {false, {}, std::string(Wording::opensBoard), false}},
        {Qt::Key_Space,
         ctrl | alt | shift,
         {true, KeyShortcut{49, ctrlAlt | KeyShortcut::shift, "Space"}, {}, true}},
        {Qt::Key_F5, super, {true, KeyShortcut{96, KeyShortcut::command, "F5"}, {}, true}},
        {Qt::Key_Exclam,
         ctrl | shift,
         {true, KeyShortcut{18, KeyShortcut::control | KeyShortcut::shift, "1"}, {}, true}},
        {Qt::Key_Home, alt, {true, KeyShortcut{115, KeyShortcut::option, "Key 115"}, {}, true}},
        {Qt::Key_Left, ctrl, {true, KeyShortcut{123, KeyShortcut::control, "Left"}, {}, true}},
        {Qt::Key_Escape, ctrl, {true, {}, {}, false}},
        {Qt::Key_Control, ctrl, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ShortcutRecorder::judge(c.key, c.modifiers), c.outcome);
    }
    // Keys with no place on a US keyboard are kept by their X symbol, named by their character or name.
    const struct {
        int key;
        std::uint32_t keysym; // as X reports it; 0 where no X server says
        O outcome;
    } offUs[] = {
        {Qt::Key_Adiaeresis, 0xe4, {true, KeyShortcut{0x800000e4, ctrlAlt, "Ä"}, {}, true}},
        {Qt::Key_Adiaeresis, 0, {true, KeyShortcut{0x800000e4, ctrlAlt, "Ä"}, {}, true}},
        {Qt::Key_Print, 0xff61, {true, KeyShortcut{0x8000ff61, ctrlAlt, "Print"}, {}, true}},
        {Qt::Key_Print, 0, {false, {}, std::string(Wording::unknownKey), false}},
    };
    for (const auto& c : offUs) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(ShortcutRecorder::judge(c.key, ctrl | alt, c.keysym), c.outcome);
    }
    // Shift alone is not enough for these keys either; the symbol passed here is the capital
    // letter's.
    EXPECT_EQ(ShortcutRecorder::judge(Qt::Key_Adiaeresis, shift, 0xc4).problem, Wording::needsModifier);
    EXPECT_EQ((KeyShortcut{35, ctrlAlt, "P"}.display()), "Ctrl+Alt+P");
}

TEST(ShortcutRecorder, RecordsIntoTheSettingsAndSaysWhenItListens) {
    SettingsScene scene;
    scene.view->show();
    ShortcutRecorder& recorder = scene.view->recorder();
    // Collects each change the view reports, so the test can check their number and order as well
    // as the final state.
    std::vector<bool> listening;
    QObject::connect(scene.view.get(), &SettingsView::recordingChanged,
                     [&](bool on) { listening.push_back(on); });
    scene.find("recordShortcut").click();
    EXPECT_EQ(scene.find("recordShortcut").text(), "Type Shortcut…");

    QKeyEvent bare(QEvent::KeyPress, Qt::Key_P, Qt::NoModifier, "p");
    QApplication::sendEvent(&recorder, &bare);
    // A refused key explains itself but leaves the recorder listening, so the user can try again
    // at once.
    EXPECT_EQ(scene.banner().toStdString(), Wording::needsModifier);
    EXPECT_TRUE(recorder.isRecording());

    // With Ctrl held, P arrives as the control character 0x10 (0x50 & 0x1f), so the shortcut's
    // name has to come from the key, not from the event's text.
    QKeyEvent chord(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "\x10");
    QApplication::sendEvent(&recorder, &chord);
    EXPECT_FALSE(recorder.isRecording());
    // The modifier bits are written as a number here, so changing the values of the constants, and
    // with them the meaning of stored settings, would fail this test.
    EXPECT_EQ(scene.model().settings().pauseShortcut, (KeyShortcut{35, 0x1800, "P"}));
    EXPECT_EQ(scene.banner(), "");
    // One start and one end: the refused key in between must not be reported.
    EXPECT_EQ(listening, (std::vector<bool>{true, false}));

    scene.find("clearShortcut").click();
    EXPECT_EQ(scene.model().settings().pauseShortcut, std::nullopt);
}

// The recorder listens only while its window has the keyboard: when another window takes it,
// recording ends, and what is typed there is not judged, let alone stored.
TEST(ShortcutRecorder, ListensOnlyWhileItsWindowIsActive) {
    SettingsScene scene;
    scene.view->show();
    QApplication::setActiveWindow(scene.view.get());
    // The rest means nothing unless the window really became active, so the test stops here if it
    // did not.
    ASSERT_TRUE(scene.view->isActiveWindow());
    ShortcutRecorder& recorder = scene.view->recorder();
    scene.find("recordShortcut").click();
    ASSERT_TRUE(recorder.isRecording());

    QWidget elsewhere;
    elsewhere.show();
    QApplication::setActiveWindow(&elsewhere);
    EXPECT_FALSE(recorder.isRecording());
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, "\x10");
    // The same chord that is accepted elsewhere goes to the other window; it must leave no
    // shortcut and no banner behind.
    QApplication::sendEvent(&elsewhere, &typed);
    EXPECT_EQ(scene.model().settings().pauseShortcut, std::nullopt);
    EXPECT_EQ(scene.banner(), "");
    EXPECT_EQ(scene.find("recordShortcut").text(), "Record Shortcut");
}

TEST(SettingsGeneral, OpenAtLoginActsOnlyOnAClick) {
    SettingsScene scene;
    scene.kit.effects.launchesAtLogin = true;
    auto loginCalls = [&] {
        // Matching by prefix counts accepted and refused requests alike, which lets the final
        // count show that a refusal caused exactly one more call.
        return std::count_if(scene.kit.effects.calls.begin(), scene.kit.effects.calls.end(),
                             [](const std::string& c) { return c.starts_with("setLaunchAtLogin"); });
    };
    scene.view->show();
    EXPECT_TRUE(scene.find<QCheckBox>("launchAtLogin").isChecked());
    scene.view->close();
    scene.kit.effects.launchesAtLogin = false;
    scene.view->show(); // refreshed from the system, off this time
    EXPECT_FALSE(scene.find<QCheckBox>("launchAtLogin").isChecked());
    scene.view->close();
    // Showing the window sets the checkbox from the system, once on and once off; neither may be
    // taken for a user's click.
    EXPECT_EQ(loginCalls(), 0);

    scene.view->show();
    scene.find<QCheckBox>("launchAtLogin").click();
    EXPECT_EQ(scene.kit.effects.calls.back(), "setLaunchAtLogin on");
    EXPECT_EQ(loginCalls(), 1);

    // The system refuses: the toggle springs back without asking again.
    scene.model().setEffects([&] {
        // Only the login effect is replaced. It writes to the same log as the kit, so the counter
        // still sees it.
        Effects e = scene.kit.effects.effects();
        e.setLaunchAtLogin = [&](bool) {
            scene.kit.effects.calls.emplace_back("setLaunchAtLogin refused");
            return true;
        };
        return e;
    }());
    // The box is on, so this click asks for off; the replacement answers true and the box must end
    // checked. Setting it back must not make a third request.
    scene.find<QCheckBox>("launchAtLogin").click();
    EXPECT_TRUE(scene.find<QCheckBox>("launchAtLogin").isChecked());
    EXPECT_EQ(loginCalls(), 2);
}

TEST(SettingsTags, TheDurationSliderWritesOnceOnRelease) {
    SettingsScene scene;
    scene.view->show();
    auto& slider = scene.find<QSlider>("tagDuration");
    EXPECT_EQ(slider.value(), 9);
    int writes = 0;
    // Counts every state change of the model, so a write on any step of the drag would show up.
    QObject::connect(&scene.model(), &AppModel::stateChanged, [&] { ++writes; });
    slider.setSliderDown(true);
    // The slider is held down, so these values stand for a drag in progress; only the last, 12,
    // may reach the settings.
    for (int value : {12, 20, 15, 12})
        slider.setValue(value);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(scene.model().settings().tagSeconds, 9);
    slider.setSliderDown(false);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(scene.model().settings().tagSeconds, 12);
}

TEST(SettingsGeneral, ResetAsksFirst) {
    SettingsScene scene([](LumaroState& state) { state.settings.ignore = {".log"}; });
    bool answer = false;
    int asked = 0;
    // Replaces the confirmation with a scripted answer. The variable is captured by reference, so
    // changing it later changes what the next click is told.
    scene.view->confirmReset = [&](QWidget*) {
        ++asked;
        return answer;
    };
    scene.find("resetLumaro").click();
    EXPECT_EQ(scene.model().settings().ignore, std::vector<std::string>{".log"});
    answer = true;
    scene.find("resetLumaro").click();
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(scene.model().settings().ignore.empty());
}

TEST(Snapshots, SettingsWindow) {
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        std::string desktop;
        SettingsScene scene(
            [&](LumaroState& state) {
                desktop = state.settings.watched.at(1);
                state.settings.screenshotsOnly = {desktop};
                state.settings.pausedFolders = {state.settings.watched.at(0)};
                state.settings.ignore = {".log", "invoice-*"};
                state.settings.pauseShortcut = KeyShortcut{35, 0x1800, "P"};
            },
            scheme);
        scene.view->show();
        // The slash makes the entry a refused one, which puts the orange problem banner into the
        // top and bottom pictures.
        scene.find<QLineEdit>("newIgnore").setText("a/b");
        scene.find("addIgnore").click();
        for (const char* part : {"top", "bottom"}) {
            auto* scroll = scene.view->findChild<QAbstractScrollArea*>();
            ASSERT_NE(scroll, nullptr);
            QScrollBar* bar = scroll->verticalScrollBar();
            bar->setValue(std::string_view(part) == "top" ? bar->minimum() : bar->maximum());
            // Twice the pixels with a device pixel ratio of 2 gives a sharp picture of the same
            // layout; without the ratio the view would fill only a quarter of it.
            QImage image(scene.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(2);
            scene.view->render(&image);
            const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/settings");
            QDir().mkpath(folder);
            const QString path = folder + QStringLiteral("/settings-%1-%2.png")
                                              .arg(scheme == ColorScheme::dark ? "dark" : "light", part);
            // Only the saving is checked; no pixels are compared. Each scheme leaves a top, a
            // bottom and an exported picture, such as settings-dark-top.png.
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
        // A route export that worked: the green check in place of the orange triangle.
        scene.find("bannerOK").click();
        scene.kit.effects.savedFiles.push_back(scene.kit.home / "routes.json");
        scene.find("exportRoutes").click();
        QImage image(scene.view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        scene.view->render(&image);
        const QString path = QStringLiteral(LUMARO_SNAPSHOT_DIR) +
                             QStringLiteral("/settings/settings-%1-exported.png")
                                 .arg(scheme == ColorScheme::dark ? "dark" : "light");
        EXPECT_TRUE(image.save(path)) << path.toStdString();
    }
}

} // namespace
} // namespace lumaro
