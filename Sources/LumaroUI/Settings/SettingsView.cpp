/*
 * Builds the settings window once and then keeps its widgets in step with the model. What the
 * person changes goes to the model, and when the model signals a change, refresh() copies its
 * settings back into the widgets. The build methods therefore have to run before the first
 * refresh(), which writes to widgets they create. Rows for watched folders and ignored names are
 * thrown away and made again, but only when the settings behind them differ from the last ones
 * shown. Refusals and transfer reports share one banner below the scrolling form. Folder pickers
 * and transfers answer through callbacks that first check that the window still exists.
 */
#include "LumaroUI/Settings/SettingsView.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroCore/Facts/Paths.h"
#include "LumaroCore/Rules/Destinations.h"
#include "LumaroCore/Rules/IgnoreList.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Look/Symbols.h"
#include "LumaroUI/Settings/ShortcutRecorder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lumaro {
namespace {

// Both the slider's range and the limits showEvent() puts on a stored duration, so the slider and
// the text beside it agree.
constexpr int minimumSeconds = 4;
constexpr int maximumSeconds = 30;

// For display only. Bytes that are not valid UTF-8 turn into replacement characters, so a path
// cannot be recovered from the result; the row buttons keep the original std::string for that
// reason.
QString fromUtf8(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The last part of a path, for the names screen readers speak. Trailing slashes go first:
// "/home/a/Inbox/" gives "Inbox", where a plain search for the last slash would give nothing. The
// size check keeps "/" from being trimmed away, and its result is an empty name.
QString lastComponent(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return fromUtf8(slash == std::string::npos ? trimmed : trimmed.substr(slash + 1));
}

// Text here may come from file names and patterns. With the format fixed to plain text, a folder
// called "<b>x</b>" is shown as typed; QLabel's default would guess that it is markup.
QLabel* plain(const QString& text, QWidget* parent = nullptr) {
    auto* label = new QLabel(ShownText::name(text), parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A symbol beside a row's text, in the row's secondary colour; screen readers skip it.
QLabel* symbol(const char* name, const QColor& color, double size, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("symbol"));
    label->setProperty("symbol", QString::fromLatin1(name));
    label->setPixmap(QPixmap::fromImage(Symbols::image(name, color, size, 2)));
    label->setAccessibleName(QString());
    return label;
}

// The banner's marks: the desktop's usual warning orange and success green, in each scheme's shade.
QColor bannerOrange(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0xff, 0x9f, 0x0a) : QColor(0xe0, 0x7b, 0x00);
}
QColor bannerGreen(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QColor(0x30, 0xd1, 0x58) : QColor(0x24, 0x9a, 0x3e);
}

// A flat button for the actions inside a row. It has no parent yet; the layout it is added to
// gives it one.
QPushButton* borderless(const QString& title) {
    auto* button = new QPushButton(title);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Starts a row with its title on the left. The stretch is already in place when the row is
// returned, so whatever the caller adds ends up at the right edge, in the order it is added.
QHBoxLayout* labelled(QVBoxLayout* content, const QString& title) {
    auto* row = new QHBoxLayout;
    row->addWidget(plain(title));
    row->addStretch();
    content->addLayout(row);
    return row;
}

// Whether `folders` holds `folder` under any spelling of it.
bool holdsFolder(const std::vector<std::string>& folders, const std::string& folder) {
    const std::string canonical = Paths::canonical(folder);
    return std::any_of(folders.begin(), folders.end(),
                       [&](const std::string& f) { return Paths::canonical(f) == canonical; });
}

// Drops every spelling of `folder` from `folders`.
void dropFolder(std::vector<std::string>& folders, const std::string& folder) {
    const std::string canonical = Paths::canonical(folder);
    std::erase_if(folders, [&](const std::string& f) { return Paths::canonical(f) == canonical; });
}

// A folder whose files go into monthly folders: its short label, and the whole path on hover.
void showMonthly(QLabel* label, const std::string& folder, const std::string& home) {
    label->setText(ShownText::name(fromUtf8(PathLabel::make(folder, home))) + QStringLiteral(" › Month"));
    label->setToolTip(ShownText::toolTip(fromUtf8(folder)));
}

// Empties a layout whose rows are about to be made again. Taking item 0 each time moves the rest
// up, so the loop ends when nothing is left. The widget is hidden at once because deleteLater()
// acts only when control is back in the event loop, and until then the old row would show among
// the new ones. The layout item is not a QObject child of anything, so it is deleted by hand.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater(); // a row's own button may be the one being clicked
        }
        delete item;
    }
}

// A filled, outlined rectangle drawn with the palette's tones. Style sheets would cut the inherited
// palette off from the labels inside, leaving dark text on the dark scheme's panels.
class Panel final : public QFrame {
public:
    // A radius above 0 draws a rounded card with an outline all around; a radius of 0 draws a flat
    // strip with a line along its top edge only, as the banner uses it.
    Panel(QColor fill, QColor line, double radius) : fill_(fill), line_(line), radius_(radius) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(line_, 1));
        painter.setBrush(fill_);
        if (radius_ > 0) {
            // A line one pixel wide is centred on its path. Moving the path in by half a pixel
            // puts the whole line inside the widget, where otherwise its outer half would be cut
            // off.
            painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), radius_, radius_);
        } else {
            painter.fillRect(rect(), fill_);
            painter.drawLine(QPointF(0, 0.5), QPointF(width(), 0.5));
        }
    }

private:
    QColor fill_;
    QColor line_;
    double radius_;
};

// Asks before a reset and answers true only for the reset button. Cancel is the default button, so
// pressing Return straight away changes nothing.
bool defaultConfirmReset(QWidget* parent) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Reset Lumaro?"), QStringLiteral("Reset Lumaro?"),
                    QMessageBox::Cancel, parent);
    box.setInformativeText(
        QStringLiteral("Lumaro forgets every route, its move history and the text read from "
                       "screenshots, and starts learning from scratch. No files are moved or "
                       "deleted."));
    QPushButton* reset = box.addButton(QStringLiteral("Reset Lumaro"), QMessageBox::DestructiveRole);
    box.setDefaultButton(QMessageBox::Cancel);
    box.exec();
    // The reset button is a custom one, so the dialog is asked which button was clicked instead of
    // comparing the result of exec() with a standard button.
    return box.clickedButton() == reset;
}

} // namespace

// The order matters: build() creates the widgets, refresh() fills them, and only then are the
// model's signals connected. Both connections name this view as their context, so they end with
// it. The reset question starts out as the dialog above, held in a member that resetEverything()
// calls.
SettingsView::SettingsView(AppModel& model, Appearance appearance, QWidget* parent)
    : QWidget(parent), confirmReset(defaultConfirmReset), model_(model), appearance_(appearance) {
    setWindowTitle(QString::fromUtf8(Wording::settingsTitle));
    setFixedSize(540, 640);
    build();
    refresh();
    connect(&model_, &AppModel::stateChanged, this, [this] { refresh(); });
    connect(&model_, &AppModel::pauseShortcutProblemChanged, this, [this] { refresh(); });
}

SettingsView::~SettingsView() = default;

// A label in the quieter colour. Only the text role is set on it; the other roles come from the
// widget it is placed in. The colour is read from the scheme once, when the label is made.
QLabel* SettingsView::secondary(const QString& text) {
    QLabel* label = plain(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Palette::of(appearance_.scheme).meta());
    label->setPalette(palette);
    return label;
}

// Makes a titled card and hands back two things: the box to place in the form, and through
// `content` the empty layout inside the card, which the caller fills. An empty footer adds no
// label, so the section leaves no gap below the card.
QWidget* SettingsView::section(const QString& header, const QString& footer, QVBoxLayout*& content) {
    const Palette& pal = Palette::of(appearance_.scheme);
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    QLabel* title = plain(header);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    column->addWidget(title);
    auto* card = new Panel(pal.raise(), pal.hair(), 8);
    card->setObjectName(QStringLiteral("card"));
    content = new QVBoxLayout(card);
    content->setContentsMargins(12, 10, 12, 10);
    content->setSpacing(8);
    column->addWidget(card);
    if (!footer.isEmpty()) {
        QLabel* note = secondary(footer);
        note->setWordWrap(true);
        QFont small = note->font();
        small.setPointSizeF(small.pointSizeF() * 0.9);
        note->setFont(small);
        column->addWidget(note);
    }
    return box;
}

// Ties a check box to one bool of the settings through a pointer to member. It listens to
// `clicked`, which setChecked() does not emit, so refresh() can set the box without writing the
// same value back to the model.
QCheckBox* SettingsView::toggle(QVBoxLayout* content, const QString& title, bool LumaroSettings::*setting) {
    auto* box = new QCheckBox(title);
    connect(box, &QCheckBox::clicked, this,
            [this, setting](bool on) { edit([on, setting](LumaroSettings& s) { s.*setting = on; }); });
    content->addWidget(box);
    return box;
}

// A row with a title, the chosen folder and a button that changes it. The label is returned empty;
// refresh() fills it through showMonthly(), so the caller has to keep it.
QLabel* SettingsView::folderRow(QVBoxLayout* content, const QString& title, const QString& buttonName,
                                void (SettingsView::*change)()) {
    QHBoxLayout* row = labelled(content, title);
    QLabel* folder = secondary();
    auto* button = new QPushButton(QStringLiteral("Change…"));
    button->setObjectName(buttonName);
    connect(button, &QPushButton::clicked, this, change);
    row->addWidget(folder);
    row->addWidget(button);
    return folder;
}

// Puts the window together: the sections go into a scrolling form in the order of the calls below,
// and the banner goes under it. Called once, from the constructor.
void SettingsView::build() {
    applyPalette();

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    form->setAutoFillBackground(true);
    auto* sections = new QVBoxLayout(form);
    sections->setContentsMargins(20, 16, 20, 16);
    sections->setSpacing(18);
    // The form has its layout by now. QScrollArea needs that: a layout given to the form
    // afterwards would leave it invisible.
    scroll->setWidget(form);
    // The stretch factor gives the form all the spare height, so the banner takes only what its
    // text needs, and the form shrinks when it appears.
    root->addWidget(scroll, 1);

    buildWatchedFolders(sections);
    buildTags(sections);
    buildScreenshots(sections);
    buildArchive(sections);
    buildIgnoreAndClashes(sections);
    buildBackUp(sections);
    buildGeneral(sections);
    // Takes up what height is left, so that the sections stay at the top and do not spread out.
    sections->addStretch();
    buildBanner(root);
}

// Gives the window the scheme's colours through its palette, which the widgets inside inherit. A
// widget that needs another colour for one role changes a copy of its own palette.
void SettingsView::applyPalette() {
    const Palette& pal = Palette::of(appearance_.scheme);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, pal.surface());
    palette.setColor(QPalette::WindowText, pal.text());
    palette.setColor(QPalette::Base, pal.surface());
    palette.setColor(QPalette::AlternateBase, pal.raise());
    palette.setColor(QPalette::Text, pal.text());
    palette.setColor(QPalette::Button, pal.raise());
    palette.setColor(QPalette::ButtonText, pal.text());
    palette.setColor(QPalette::PlaceholderText, pal.faint());
    palette.setColor(QPalette::Highlight, pal.amber());
    palette.setColor(QPalette::Light, pal.hover());
    palette.setColor(QPalette::Midlight, pal.hair());
    palette.setColor(QPalette::Mid, pal.hair());
    palette.setColor(QPalette::Dark, pal.hair());
    palette.setColor(QPalette::ToolTipBase, pal.raise());
    palette.setColor(QPalette::ToolTipText, pal.text());
    // Has to come after the calls above: setColor() without a group writes the active, inactive
    // and disabled colours together, and would overwrite these three.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, pal.faint());
    setPalette(palette);
    setAutoFillBackground(true);
}

void SettingsView::buildWatchedFolders(QVBoxLayout* sections) {
    QVBoxLayout* content = nullptr;
    sections->addWidget(section(
        QStringLiteral("Watched Folders"),
        QStringLiteral("New files that land here get a tag. Files that were already here only show up "
                       "when you ask to review them. A paused folder's new files wait on the board, "
                       "without tags or automatic moves."),
        content));
    // Empty until rebuildFolders() fills it. The button to add a folder sits in a row of its own
    // outside this layout, so clearing the folder rows leaves it alone.
    folders_ = new QVBoxLayout;
    folders_->setSpacing(4);
    content->addLayout(folders_);
    {
        auto* row = new QHBoxLayout;
        auto* add = new QPushButton(QStringLiteral("Add Folder…"));
        add->setObjectName(QStringLiteral("addFolder"));
        connect(add, &QPushButton::clicked, this, [this] { addFolder(); });
        row->addWidget(add);
        row->addStretch();
        content->addLayout(row);
    }
}

void SettingsView::buildTags(QVBoxLayout* sections) {
    QVBoxLayout* content = nullptr;
    sections->addWidget(section(QStringLiteral("Tags"), {}, content));
    showTags_ = toggle(content, QStringLiteral("Show a tag for each new file"), &LumaroSettings::showTags);
    {
        QHBoxLayout* row = labelled(content, QStringLiteral("Tag stays for"));
        duration_ = new QSlider(Qt::Horizontal);
        duration_->setObjectName(QStringLiteral("tagDuration"));
        duration_->setRange(minimumSeconds, maximumSeconds);
        // With both steps at 1, an arrow key and a click beside the handle each move the slider by
        // one second.
        duration_->setSingleStep(1);
        duration_->setPageStep(1);
        duration_->setFixedWidth(180);
        durationText_ = new QLabel;
        // A fixed width keeps the slider from shifting when the text grows from "9 s" to "10 s".
        durationText_->setFixedWidth(36);
        durationText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(duration_);
        row->addWidget(durationText_);
        // Runs for each value the slider passes. The text follows at once, but during a drag
        // nothing is written. Dragging from 12 to 20 changes the text step by step, and the
        // settings are edited once, on release.
        connect(duration_, &QSlider::valueChanged, this, [this](int value) {
            durationText_->setText(QStringLiteral("%1 s").arg(value));
            duration_->setAccessibleDescription(QStringLiteral("%1 seconds").arg(value));
            // Keys and clicks beside the handle change it in one step; a drag writes when it ends.
            if (!duration_->isSliderDown()) edit([value](LumaroSettings& s) { s.tagSeconds = value; });
        });
        // The write that the handler above holds back during a drag. The value is read from the
        // slider, since this signal carries none.
        connect(duration_, &QSlider::sliderReleased, this, [this] {
            const int value = duration_->value();
            edit([value](LumaroSettings& s) { s.tagSeconds = value; });
        });
    }
    announce_ = toggle(content, QStringLiteral("Show a short tag when an automatic route moves a file"),
                       &LumaroSettings::announceAutomatic);
}

void SettingsView::buildScreenshots(QVBoxLayout* sections) {
    QVBoxLayout* content = nullptr;
    sections->addWidget(
        section(QStringLiteral("Screenshots"), QString::fromUtf8(Wording::screenshotsFooter), content));
    rename_ = toggle(content, QStringLiteral("Name screenshots after the app they show"),
                     &LumaroSettings::renameScreenshots);
    readText_ = toggle(content, QStringLiteral("Read the text in screenshots, so you can search for it"),
                       &LumaroSettings::readScreenshotText);
    screenshotFolder_ =
        folderRow(content, QStringLiteral("File them in"), QStringLiteral("changeScreenshotFolder"),
                  &SettingsView::changeScreenshotFolder);
}

void SettingsView::buildArchive(QVBoxLayout* sections) {
    QVBoxLayout* content = nullptr;
    sections->addWidget(
        section(QStringLiteral("Archive"), QString::fromUtf8(Wording::archiveFooter), content));
    archiveFolder_ = folderRow(content, QStringLiteral("Archive into"), QStringLiteral("changeArchiveFolder"),
                               &SettingsView::changeArchiveFolder);
}

void SettingsView::buildIgnoreAndClashes(QVBoxLayout* sections) {
    QVBoxLayout* content = nullptr;
    sections->addWidget(section(
        QStringLiteral("Ignore & Name Clashes"),
        QStringLiteral(
            "Lumaro never tags, suggests or moves files on the ignore list. Use .log for an extension, "
            "or a name with * and ? as wildcards. When a file with the same name is already there, "
            "Keep Both moves it as “name 2”, Skip leaves it where it is, and Ask lets you choose. "
            "Lumaro never replaces a file."),
        content));
    // Holds only the rows that rebuildIgnores() makes and clears; the field for a new entry lies
    // outside it and keeps its text when the rows change.
    ignores_ = new QVBoxLayout;
    ignores_->setSpacing(2);
    content->addLayout(ignores_);
    {
        auto* row = new QHBoxLayout;
        newIgnore_ = new QLineEdit;
        newIgnore_->setObjectName(QStringLiteral("newIgnore"));
        newIgnore_->setPlaceholderText(QStringLiteral(".log or invoice-*"));
        newIgnore_->setAccessibleName(QStringLiteral("Extension or name pattern to ignore"));
        addIgnore_ = new QPushButton(QStringLiteral("Add"));
        addIgnore_->setObjectName(QStringLiteral("addIgnore"));
        // The field starts empty and textChanged has not fired yet, so the button has to be
        // switched off by hand.
        addIgnore_->setEnabled(false);
        // The button is on only when something other than spaces and tabs was typed: " .log"
        // switches it on, three spaces do not. The trimmed copy serves this test alone; the field
        // keeps what was typed.
        connect(newIgnore_, &QLineEdit::textChanged, this, [this](const QString& text) {
            QString trimmed = text;
            while (!trimmed.isEmpty() && (trimmed.front() == u' ' || trimmed.front() == u'\t'))
                trimmed.remove(0, 1);
            while (!trimmed.isEmpty() && (trimmed.back() == u' ' || trimmed.back() == u'\t'))
                trimmed.chop(1);
            addIgnore_->setEnabled(!trimmed.isEmpty());
        });
        // Return does not go through the button, so its enabled state does not hold this path
        // back. A blank text reaches addIgnore() too, and the model decides about it.
        connect(newIgnore_, &QLineEdit::returnPressed, this, [this] { addIgnore(); });
        connect(addIgnore_, &QPushButton::clicked, this, [this] { addIgnore(); });
        row->addWidget(newIgnore_, 1);
        row->addWidget(addIgnore_);
        content->addLayout(row);
    }
    {
        QHBoxLayout* row = labelled(content, QStringLiteral("When the name is taken"));
        clashes_ = new QComboBox;
        clashes_->setObjectName(QStringLiteral("clashes"));
        // Items are added in the order of allCases, so an item's index is also its policy's index.
        // The handler below and refresh() both rely on that; sorting the list or adding another
        // entry would break both.
        for (ClashPolicy::Value policy : ClashPolicy::allCases)
            clashes_->addItem(fromUtf8(std::string(ClashPolicy(policy).title())));
        // `activated` comes from a choice made by the person. The setCurrentIndex() in refresh()
        // does not emit it, so showing a policy never writes it back.
        connect(clashes_, &QComboBox::activated, this, [this](int index) {
            const ClashPolicy policy = ClashPolicy::allCases.at(std::size_t(index));
            edit([policy](LumaroSettings& s) { s.clashes = policy; });
        });
        row->addWidget(clashes_);
    }
}

void SettingsView::buildBackUp(QVBoxLayout* sections) {
    QVBoxLayout* content = nullptr;
    sections->addWidget(
        section(QStringLiteral("Back Up Routes"), QString::fromUtf8(Wording::backupFooter), content));
    {
        auto* row = new QHBoxLayout;
        auto* exportButton = new QPushButton(QStringLiteral("Export Routes…"));
        exportButton->setObjectName(QStringLiteral("exportRoutes"));
        auto* importButton = new QPushButton(QStringLiteral("Import Routes…"));
        importButton->setObjectName(QStringLiteral("importRoutes"));
        // One callback serves both buttons. The view may be gone by the time a transfer ends, so
        // the callback holds a QPointer, which turns null with the view; the result is then
        // dropped.
        const auto report =
            [view = QPointer<SettingsView>(this)](std::optional<AppModel::TransferReport> result) {
                if (view) view->transfer(std::move(result));
            };
        connect(exportButton, &QPushButton::clicked, this, [this, report] { model_.exportRoutes(report); });
        connect(importButton, &QPushButton::clicked, this, [this, report] { model_.importRoutes(report); });
        row->addWidget(exportButton);
        row->addWidget(importButton);
        row->addStretch();
        content->addLayout(row);
    }
}

// Collects the settings that belong to no other section, together with the actions that work on
// the whole program. The Open at Login box is not part of the model's settings: it is written
// through the model's effects here and read in showEvent().
void SettingsView::buildGeneral(QVBoxLayout* sections) {
    const Palette& pal = Palette::of(appearance_.scheme);
    QVBoxLayout* content = nullptr;
    sections->addWidget(section(QStringLiteral("General"), {}, content));
    launchAtLogin_ = new QCheckBox(QStringLiteral("Open at Login"));
    launchAtLogin_->setObjectName(QStringLiteral("launchAtLogin"));
    // `clicked` comes only from the person: values set here on showing never reach the system.
    connect(launchAtLogin_, &QCheckBox::clicked, this, [this](bool wanted) {
        const Effects& effects = model_.effects();
        if (!effects.setLaunchAtLogin) return;
        // The answer is the state that really holds now, which may differ from the one asked for.
        // The box is then put back to it, and since setChecked() does not emit `clicked`, this
        // does not run again.
        const bool result = effects.setLaunchAtLogin(wanted);
        if (result != wanted) launchAtLogin_->setChecked(result);
    });
    content->addWidget(launchAtLogin_);
    {
        QHBoxLayout* row = labelled(content, QStringLiteral("Open the board"));
        row->addWidget(secondary(QString::fromUtf8(Wording::boardShortcut)));
    }
    {
        // A widget around the row, because a layout cannot carry a tool tip. The hint shows over
        // the title and the gap too.
        auto* holder = new QWidget;
        holder->setToolTip(
            QStringLiteral("Drag the tab, or the open board by its header, to any edge of the screen."));
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(plain(QStringLiteral("Board position")));
        row->addStretch();
        edge_ = secondary();
        resetPosition_ = new QPushButton(QStringLiteral("Reset"));
        resetPosition_->setObjectName(QStringLiteral("resetPosition"));
        resetPosition_->setToolTip(QStringLiteral("Put the board back in the middle of the bottom edge"));
        resetPosition_->setAccessibleName(QStringLiteral("Reset board position"));
        connect(resetPosition_, &QPushButton::clicked, this,
                [this] { edit([](LumaroSettings& s) { s.boardPosition = BoardPosition::standard(); }); });
        row->addWidget(edge_);
        row->addWidget(resetPosition_);
        content->addWidget(holder);
    }
    {
        QHBoxLayout* row = labelled(content, QStringLiteral("Pause or resume everything"));
        recorder_ = new ShortcutRecorder;
        // An empty shortcut is passed on like any other and leaves the setting without one.
        recorder_->onShortcut = [this](std::optional<KeyShortcut> shortcut) {
            edit([&shortcut](LumaroSettings& s) { s.pauseShortcut = shortcut; });
        };
        // What goes wrong while a shortcut is being recorded shows in the banner. The model's own
        // problem with the stored shortcut shows in the line below the row instead, filled in by
        // refresh().
        recorder_->onProblem = [this](std::optional<std::string> problem) { setProblem(std::move(problem)); };
        connect(recorder_, &ShortcutRecorder::recordingChanged, this, &SettingsView::recordingChanged);
        row->addWidget(recorder_);
    }
    // Made empty here. refresh() shows it only while the model reports a problem, so otherwise it
    // takes no room in the section.
    shortcutProblem_ = plain({});
    shortcutProblem_->setObjectName(QStringLiteral("pauseShortcutProblem"));
    shortcutProblem_->setWordWrap(true);
    {
        QPalette orange = shortcutProblem_->palette();
        orange.setColor(QPalette::WindowText, pal.amber());
        shortcutProblem_->setPalette(orange);
    }
    content->addWidget(shortcutProblem_);
    {
        QHBoxLayout* row = labelled(content, QStringLiteral("Learned"));
        learned_ = secondary();
        learned_->setObjectName(QStringLiteral("learned"));
        row->addWidget(learned_);
    }
    {
        QHBoxLayout* row = labelled(content, QStringLiteral("Version"));
        row->addWidget(secondary(fromUtf8(AppModel::version)));
    }
    {
        auto* row = new QHBoxLayout;
        auto* copy = new QPushButton(QString::fromUtf8(Wording::copyDiagnostics));
        copy->setObjectName(QStringLiteral("copyDiagnostics"));
        connect(copy, &QPushButton::clicked, this, [this] { model_.copyDiagnostics(); });
        auto* reset = new QPushButton(QStringLiteral("Reset Lumaro…"));
        reset->setObjectName(QStringLiteral("resetLumaro"));
        {
            QPalette red = reset->palette();
            red.setColor(QPalette::ButtonText, pal.alert());
            reset->setPalette(red);
        }
        connect(reset, &QPushButton::clicked, this, [this] { resetEverything(); });
        row->addWidget(copy);
        row->addStretch();
        row->addWidget(reset);
        content->addLayout(row);
    }
}

// Outside the scrolling form, so it stays in view.
void SettingsView::buildBanner(QVBoxLayout* root) {
    const Palette& pal = Palette::of(appearance_.scheme);
    // A radius of 0 gives the flat form of the panel: filled, with a line along the top that parts
    // it from the form above.
    banner_ = new Panel(pal.raise(), pal.hair(), 0);
    banner_->setObjectName(QStringLiteral("banner"));
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerRow->setContentsMargins(12, 12, 12, 12);
    bannerRow->setSpacing(8);
    bannerIcon_ = new QLabel;
    bannerIcon_->setObjectName(QStringLiteral("bannerIcon"));
    bannerIcon_->setAccessibleName(QString());
    bannerText_ = plain({});
    bannerText_->setObjectName(QStringLiteral("bannerText"));
    bannerText_->setWordWrap(true);
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("bannerOK"));
    // Clears both messages. With the refusal alone gone, refreshBanner() would bring up a report
    // still held behind it, and the banner would need a second click.
    connect(ok, &QPushButton::clicked, this, [this] {
        problem_.reset();
        report_.reset();
        refreshBanner();
    });
    bannerRow->addWidget(bannerIcon_);
    bannerRow->addWidget(bannerText_, 1);
    bannerRow->addWidget(ok);
    root->addWidget(banner_);
    // Neither message is set yet, so this hides the banner for the first showing.
    refreshBanner();
}

void SettingsView::closeEvent(QCloseEvent* event) {
    // The window is kept for the next time it is asked for: it opens again without the last
    // transfer's report or refusal.
    problem_.reset();
    report_.reset();
    refreshBanner();
    QWidget::closeEvent(event);
}

// Reads again what refresh() leaves alone: the login state, which lives outside the settings, and
// the tag duration. Without a way to ask for the login state the box is shown unchecked.
void SettingsView::showEvent(QShowEvent* event) {
    const Effects& effects = model_.effects();
    launchAtLogin_->setChecked(effects.launchAtLogin ? effects.launchAtLogin() : false);
    // A hand-edited settings file may hold any duration; the slider shows it at its nearest end.
    const double stored = model_.settings().tagSeconds;
    // The value is cut and limited as a double and only then made an int, since converting a
    // double outside the range of int is undefined. So 12.9 gives 12, 2 gives 4 and 90 gives 30.
    // NaN and the infinities have no sensible nearest end and give 4.
    const int seconds =
        std::isfinite(stored)
            ? int(std::clamp(std::trunc(stored), double(minimumSeconds), double(maximumSeconds)))
            : minimumSeconds;
    {
        // Without the blocker, setValue() would run the valueChanged handler, which writes: just
        // opening the window would replace a stored 12.9 with 12. The handler also sets the text,
        // so with signals blocked the text has to be set separately below.
        const QSignalBlocker quiet(duration_);
        duration_->setValue(seconds);
    }
    durationText_->setText(QStringLiteral("%1 s").arg(seconds));
    QWidget::showEvent(event);
}

// Copies the model's state into the widgets; runs once at the start and again at each of the
// model's two signals. It must not write to the model, or a change would lead to another. The
// setters used on check boxes and the combo box emit none of the signals that the edits are
// connected to.
void SettingsView::refresh() {
    const LumaroSettings& s = model_.settings();
    const std::string& home = model_.folders().home;
    // These are the settings the folder rows depend on. Comparing them first means that a change
    // elsewhere, such as ticking a box, leaves the rows in place, along with the keyboard focus or
    // an open list in one of them. A row that comes to show another setting needs it added here.
    if (!rowsShown_ || rowsShown_->watched != s.watched || rowsShown_->pausedFolders != s.pausedFolders ||
        rowsShown_->screenshotsOnly != s.screenshotsOnly || rowsShown_->pausedUntil != s.pausedUntil)
        rebuildFolders();
    if (!rowsShown_ || rowsShown_->ignore != s.ignore) rebuildIgnores();
    // Kept only after both comparisons. Set any earlier, it would equal the new settings and no
    // row would be made again.
    rowsShown_ = s;

    showTags_->setChecked(s.showTags);
    announce_->setChecked(s.announceAutomatic);
    rename_->setChecked(s.renameScreenshots);
    readText_->setChecked(s.readScreenshotText);
    showMonthly(screenshotFolder_, s.screenshotFolder, home);
    showMonthly(archiveFolder_, model_.archiveBase(), home);
    {
        // The position in allCases is the index in the combo box, as the items were added in that
        // order.
        const auto at = std::find(ClashPolicy::allCases.begin(), ClashPolicy::allCases.end(),
                                  ClashPolicy::Value(s.clashes));
        clashes_->setCurrentIndex(int(at - ClashPolicy::allCases.begin()));
    }
    edge_->setText(fromUtf8(std::string(s.boardPosition.edge.title())) + QStringLiteral(" edge"));
    // With the board at its standard place there is nothing to put back.
    resetPosition_->setEnabled(!(s.boardPosition == BoardPosition::standard()));
    recorder_->setShortcut(s.pauseShortcut);
    const std::optional<std::string>& shortcutProblem = model_.pauseShortcutProblem();
    shortcutProblem_->setText(shortcutProblem ? ShownText::name(fromUtf8(*shortcutProblem)) : QString());
    shortcutProblem_->setVisible(shortcutProblem.has_value());
    // Built-in routes were not learned and are left out: with five routes, two of them built in,
    // and twelve moves in the history, the text is "3 routes · 12 moves".
    const auto learnedRoutes = std::count_if(model_.routes().begin(), model_.routes().end(),
                                             [](const Route& r) { return !r.builtIn; });
    learned_->setText(QStringLiteral("%1 routes · %2 moves").arg(learnedRoutes).arg(model_.history().size()));
}

// Makes one row for each watched folder, in the order of the settings. The handlers keep their own
// copy of the path, because the string in the settings may be gone or moved once the list has
// changed.
void SettingsView::rebuildFolders() {
    clearLayout(folders_);
    const LumaroSettings& s = model_.settings();
    const std::string& home = model_.folders().home;
    for (const std::string& path : s.watched) {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("folderRow"));
        holder->setProperty("path", fromUtf8(path));
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(symbol("folder", Palette::of(appearance_.scheme).meta(), 13, holder));
        QLabel* name = plain(fromUtf8(PathLabel::make(path, home)));
        name->setToolTip(ShownText::toolTip(fromUtf8(path)));
        row->addWidget(name);
        const bool paused = s.isFolderPaused(path);
        if (paused) {
            QLabel* word = secondary(QStringLiteral("Paused"));
            word->setObjectName(QStringLiteral("pausedWord"));
            row->addWidget(word);
        }
        row->addStretch();
        auto* sort = new QComboBox;
        sort->setObjectName(QStringLiteral("sort"));
        sort->addItems({QStringLiteral("All Files"), QStringLiteral("Screenshots Only")});
        // The mark may be stored under another spelling than the watched path, so canonical forms
        // are compared. Index 1 is "Screenshots Only", the same number the handler below tests
        // for.
        sort->setCurrentIndex(holdsFolder(s.screenshotsOnly, path) ? 1 : 0);
        // The rows carry the same controls, so the folder's name is added for screen readers to
        // tell them apart.
        sort->setAccessibleName(QStringLiteral("What to sort in ") + lastComponent(path));
        connect(sort, &QComboBox::activated, this,
                [this, path](int index) { setScreenshotsOnly(path, index == 1); });
        row->addWidget(sort);
        QPushButton* pause = borderless(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
        pause->setObjectName(QStringLiteral("pause"));
        pause->setAccessibleName(pause->text() + u' ' + lastComponent(path));
        // The state is captured with the button, so a click asks for the opposite of what the
        // label showed. When the pause changes, refresh() makes new rows with the new state.
        connect(pause, &QPushButton::clicked, this,
                [this, path, paused] { model_.setFolderPaused(path, !paused); });
        row->addWidget(pause);
        QPushButton* remove = borderless(QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("remove"));
        // The last watched folder cannot be removed, so the list never becomes empty from here.
        remove->setEnabled(s.watched.size() != 1);
        // Removing the folder can rebuild the rows while this click is still being handled. The
        // path passed on is the handler's own copy, which lives as long as the button, and the
        // deferred deletion in clearLayout() keeps both alive until the click is over.
        connect(remove, &QPushButton::clicked, this, [this, path] { removeFolder(path); });
        row->addWidget(remove);
        folders_->addWidget(holder);
    }
}

// Makes one row for each entry of the ignore list. IgnoreList decides for both the symbol and the
// word whether an entry counts as an extension or a name, so the two agree.
void SettingsView::rebuildIgnores() {
    clearLayout(ignores_);
    for (const std::string& entry : model_.settings().ignore) {
        auto* holder = new QWidget;
        holder->setObjectName(QStringLiteral("ignoreRow"));
        holder->setProperty("entry", fromUtf8(entry));
        auto* row = new QHBoxLayout(holder);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(symbol(IgnoreList::isExtension(entry) ? "doc" : "textformat.abc",
                              Palette::of(appearance_.scheme).meta(), 13, holder));
        row->addWidget(plain(fromUtf8(entry)));
        row->addWidget(
            secondary(IgnoreList::isExtension(entry) ? QStringLiteral("Extension") : QStringLiteral("Name")));
        row->addStretch();
        QPushButton* remove = borderless(QStringLiteral("Remove"));
        remove->setObjectName(QStringLiteral("removeIgnore"));
        remove->setAccessibleName(QStringLiteral("Stop ignoring ") + ShownText::name(fromUtf8(entry)));
        connect(remove, &QPushButton::clicked, this, [this, entry] { model_.removeIgnore(entry); });
        row->addWidget(remove);
        ignores_->addWidget(holder);
    }
}

// The one way from the widgets to LumaroSettings in this view. Several callers capture their
// arguments by reference, so the change has to run before update() returns and must not be stored
// for later.
void SettingsView::edit(const std::function<void(LumaroSettings&)>& change) {
    model_.update(change);
}

void SettingsView::setScreenshotsOnly(const std::string& folder, bool on) {
    edit([&](LumaroSettings& s) {
        // Dropping first serves both directions. Switching off needs nothing more, and switching
        // on cannot list the folder twice, even when it was marked under another spelling.
        dropFolder(s.screenshotsOnly, folder);
        if (on) s.screenshotsOnly.push_back(folder);
    });
}

void SettingsView::removeFolder(const std::string& folder) {
    // The mark may have been stored under another spelling of the same folder.
    edit([&](LumaroSettings& s) {
        // Compares exact strings: the row was made from an entry of this list, so its path matches
        // that entry as it is stored.
        std::erase(s.watched, folder);
        dropFolder(s.screenshotsOnly, folder);
    });
}

// Opens the folder picker that the effects provide; without one, nothing happens. The answer may
// come after this call has returned, so `picked` is moved into the callback and must not refer to
// locals of the caller.
void SettingsView::chooseFolder(const char* prompt, const std::string& start,
                                std::function<void(const std::string& folder)> picked) {
    const Effects& effects = model_.effects();
    if (!effects.chooseFolder) return;
    effects.chooseFolder(prompt, start, "Choose",
                         [view = QPointer<SettingsView>(this),
                          picked = std::move(picked)](const std::optional<std::string>& chosen) {
                             // `picked` uses the view through a bare pointer, so it runs only
                             // while the view exists. An answer without a folder changes nothing
                             // and leaves the banner as it was.
                             if (view && chosen) picked(*chosen);
                         });
}

// Picks a folder for files to go into. The check runs when the answer arrives, against the watched
// folders of that moment. A refusal goes to the banner and the setting stays as it was; an
// accepted folder clears an earlier refusal and is passed on in its canonical form.
void SettingsView::chooseDestination(const char* prompt, const std::string& start,
                                     std::function<void(const std::string& folder)> picked) {
    chooseFolder(prompt, start, [this, picked = std::move(picked)](const std::string& chosen) {
        if (std::optional<std::string> refusal =
                Destinations::problem(chosen, model_.folders().home, model_.settings().watched)) {
            setProblem(std::move(refusal));
            return;
        }
        setProblem(std::nullopt);
        picked(Paths::canonical(chosen));
    });
}

// Adds a watched folder in a fixed order: first the model may refuse it, then a folder already
// watched under any spelling is passed over, and only then is it stored. Unlike a destination it
// is stored as it was picked, so later comparisons have to go through canonical forms.
void SettingsView::addFolder() {
    chooseFolder("Choose a folder to watch", model_.folders().home, [this](const std::string& chosen) {
        if (std::optional<std::string> refusal = model_.watchProblem(chosen)) {
            setProblem(std::move(refusal));
            return;
        }
        if (holdsFolder(model_.settings().watched, chosen)) return;
        setProblem(std::nullopt);
        edit([&](LumaroSettings& s) { s.watched.push_back(chosen); });
        // Called after the edit, when the settings already list the new folder.
        model_.baseline(std::nullopt);
    });
}

void SettingsView::changeScreenshotFolder() {
    chooseDestination(
        "Choose where screenshots go", model_.settings().screenshotFolder,
        [this](const std::string& folder) { edit([&](LumaroSettings& s) { s.screenshotFolder = folder; }); });
}

// The picker opens at the model's archive base, the same folder that refresh() shows in the row,
// and not at the stored setting itself.
void SettingsView::changeArchiveFolder() {
    chooseDestination(
        "Choose where archived files go", model_.archiveBase(),
        [this](const std::string& folder) { edit([&](LumaroSettings& s) { s.archiveFolder = folder; }); });
}

void SettingsView::addIgnore() {
    // Has to be a named local: the view passed to the model points into its bytes, and a temporary
    // made in an earlier statement would be gone by then.
    const QByteArray typed = newIgnore_->text().toUtf8();
    if (std::optional<std::string> refusal =
            model_.addIgnore(std::string_view(typed.data(), std::size_t(typed.size())))) {
        // The field keeps its text on a refusal, so the person can correct it instead of typing it
        // again.
        setProblem(std::move(refusal));
        return;
    }
    setProblem(std::nullopt);
    // Emptying the field emits textChanged, which switches the Add button off again.
    newIgnore_->clear();
}

// Shows how an export or import ended. Without a result there is nothing to tell, and the banner
// stays as it is. A refusal still standing is cleared first, because refreshBanner() would show it
// in place of the new report.
void SettingsView::transfer(std::optional<AppModel::TransferReport> result) {
    if (!result) return;
    problem_.reset();
    report_ = std::move(result);
    refreshBanner();
}

void SettingsView::resetEverything() {
    // Nothing is reset when the question is missing or is answered with no.
    if (confirmReset && confirmReset(this)) model_.resetEverything();
}

// Passing no problem takes back the last refusal. A report that is still held then comes into
// view, since only the refusal hid it.
void SettingsView::setProblem(std::optional<std::string> problem) {
    problem_ = std::move(problem);
    refreshBanner();
}

// Derives the whole banner from the two messages, so each change to either of them must be
// followed by a call. A refusal wins over a report and always counts as a problem; a report says
// itself whether it is one. With neither, the banner is hidden and its old content stays in the
// labels, unseen.
void SettingsView::refreshBanner() {
    std::optional<std::string> text;
    bool isProblem = false;
    if (problem_) {
        text = problem_;
        isProblem = true;
    } else if (report_) {
        text = report_->text;
        isProblem = report_->isProblem;
    }
    banner_->setVisible(text.has_value());
    if (!text) return;
    const char* mark = isProblem ? "exclamationmark.triangle.fill" : "checkmark.circle.fill";
    const QColor tone = isProblem ? bannerOrange(appearance_.scheme) : bannerGreen(appearance_.scheme);
    const QPixmap drawn = QPixmap::fromImage(Symbols::image(mark, tone, 17, 2));
    bannerIcon_->setPixmap(drawn);
    // The wrapping sentence beside it would otherwise squeeze the mark.
    bannerIcon_->setFixedSize(drawn.deviceIndependentSize().toSize());
    bannerIcon_->setProperty("problem", isProblem);
    bannerIcon_->setProperty("symbol", QString::fromLatin1(mark));
    bannerText_->setText(ShownText::name(fromUtf8(*text)));
}

} // namespace lumaro
