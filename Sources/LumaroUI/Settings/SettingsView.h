#pragma once

#include "LumaroCore/Records/KeyShortcut.h"
#include "LumaroUI/Look/Appearance.h"
#include "LumaroUI/Model/AppModel.h"

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace lumaro {

class ShortcutRecorder;

// Every setting a person can change, in one fixed-size window. It keeps only a few values of its own
// (the open-at-login toggle, the slider while dragged, the ignore field and the banner's texts); every
// change of a setting goes through the model's `update` or one of its operations, and every dialog
// through the model's effects.
class SettingsView final : public QWidget {
    Q_OBJECT

public:
    SettingsView(AppModel& model, Appearance appearance, QWidget* parent = nullptr);
    ~SettingsView() override;

    // The banner's texts: a refusal stands over a transfer result while it is set.
    [[nodiscard]] const std::optional<std::string>& problem() const { return problem_; }
    [[nodiscard]] const std::optional<AppModel::TransferReport>& report() const { return report_; }
    [[nodiscard]] ShortcutRecorder& recorder() { return *recorder_; }

    // Asks before resetting everything; answers whether the person confirmed. Replaceable for tests.
    std::function<bool(QWidget* parent)> confirmReset;

Q_SIGNALS:
    // The pause-shortcut recorder is listening: the global grabs should be lifted until it stops.
    void recordingChanged(bool recording);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void build();
    void applyPalette();
    // One builder per section of the form, in the order they are shown.
    void buildWatchedFolders(QVBoxLayout* sections);
    void buildTags(QVBoxLayout* sections);
    void buildScreenshots(QVBoxLayout* sections);
    void buildArchive(QVBoxLayout* sections);
    void buildIgnoreAndClashes(QVBoxLayout* sections);
    void buildBackUp(QVBoxLayout* sections);
    void buildGeneral(QVBoxLayout* sections);
    void buildBanner(QVBoxLayout* root);
    void refresh();
    void refreshBanner();
    void rebuildFolders();
    void rebuildIgnores();
    void setProblem(std::optional<std::string> problem);
    // Writes one setting through the model.
    void edit(const std::function<void(LumaroSettings&)>& change);
    void setScreenshotsOnly(const std::string& folder, bool on);
    void removeFolder(const std::string& folder);
    void addFolder();
    // Asks for a folder; `picked` gets it only when the person picked one and this window still exists.
    void chooseFolder(const char* prompt, const std::string& start,
                      std::function<void(const std::string& folder)> picked);
    // The same for a folder files go to: `picked` gets it canonical, and a refusal is shown instead.
    void chooseDestination(const char* prompt, const std::string& start,
                           std::function<void(const std::string& folder)> picked);
    void changeScreenshotFolder();
    void changeArchiveFolder();
    void addIgnore();
    void transfer(std::optional<AppModel::TransferReport> result);
    void resetEverything();
    [[nodiscard]] QLabel* secondary(const QString& text = {});
    [[nodiscard]] QWidget* section(const QString& header, const QString& footer, QVBoxLayout*& content);
    // A check box that writes one setting when the person clicks it.
    [[nodiscard]] QCheckBox* toggle(QVBoxLayout* content, const QString& title,
                                    bool LumaroSettings::*setting);
    // A titled row showing a folder, with a "Change…" button that calls `change`.
    [[nodiscard]] QLabel* folderRow(QVBoxLayout* content, const QString& title, const QString& buttonName,
                                    void (SettingsView::*change)());

    AppModel& model_;
    Appearance appearance_;
    std::optional<std::string> problem_;
    std::optional<AppModel::TransferReport> report_;
    std::optional<LumaroSettings> rowsShown_; // the settings the folder and ignore rows were built from

    QVBoxLayout* folders_ = nullptr;
    QVBoxLayout* ignores_ = nullptr;
    QCheckBox* showTags_ = nullptr;
    QSlider* duration_ = nullptr;
    QLabel* durationText_ = nullptr;
    QCheckBox* announce_ = nullptr;
    QCheckBox* rename_ = nullptr;
    QCheckBox* readText_ = nullptr;
    QLabel* screenshotFolder_ = nullptr;
    QLabel* archiveFolder_ = nullptr;
    QLineEdit* newIgnore_ = nullptr;
    QPushButton* addIgnore_ = nullptr;
    QComboBox* clashes_ = nullptr;
    QCheckBox* launchAtLogin_ = nullptr;
    QLabel* edge_ = nullptr;
    QPushButton* resetPosition_ = nullptr;
    ShortcutRecorder* recorder_ = nullptr;
    QLabel* shortcutProblem_ = nullptr;
    QLabel* learned_ = nullptr;
    QFrame* banner_ = nullptr;
    QLabel* bannerIcon_ = nullptr;
    QLabel* bannerText_ = nullptr;
};

} // namespace lumaro
