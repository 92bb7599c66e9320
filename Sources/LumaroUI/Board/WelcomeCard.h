#pragma once

#include "LumaroUI/Look/Palette.h"

#include <QWidget>

class QLabel;

namespace lumaro {

class AppModel;
class PrimaryButton;

// Takes the place of the lists until the user starts watching for the first time.
class WelcomeCard final : public QWidget {
    Q_OBJECT

public:
    WelcomeCard(AppModel& model, const Palette& pal, QWidget* parent = nullptr);
    [[nodiscard]] PrimaryButton* startButton() const { return start_; }
    // Welcomed, the board kept open, saved, then watching asked of the shell.
    void start();

private:
    AppModel& model_;
    PrimaryButton* start_;
};

// A strip above the list while watched folders cannot be read; it names them and shows the first
// one's parent in the file manager, where its permissions can be changed.
class AccessBanner final : public QWidget {
    Q_OBJECT

public:
    AccessBanner(AppModel& model, const Palette& pal, QWidget* parent = nullptr);
    static constexpr int height = 44;
    [[nodiscard]] static QString sentence(const std::vector<std::string>& folders);
    [[nodiscard]] QString text() const;
    // Opens the parent of the first unreadable folder.
    void showInFileManager();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    Palette pal_;
    QLabel* text_;
};

// A strip at the top of the board, over the welcome card too, while Lumaro has a problem with its own
// data to tell (a saved file it had to set aside): it says what happened until the person dismisses it.
class AlertBanner final : public QWidget {
    Q_OBJECT

public:
    AlertBanner(AppModel& model, const Palette& pal, QWidget* parent = nullptr);
    // Every alert, one after the other.
    [[nodiscard]] static QString sentence(const AppModel& model);
    [[nodiscard]] QString text() const;
    // Its height at the open board's width, for the list area below it to give up.
    [[nodiscard]] int heightAt(int width) const;
    void dismiss();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppModel& model_;
    Palette pal_;
    QLabel* text_;
};

} // namespace lumaro
