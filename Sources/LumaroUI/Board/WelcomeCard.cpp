/*
 * Builds the welcome card and two warning banners shown on the board. Each one lays out its
 * children in its constructor and passes clicks on to the `AppModel` it was given. The card's
 * button starts the watching; one banner names the folders that cannot be seen and opens the place
 * that holds the first, the other joins the model's alerts and lets the user dismiss them. The
 * banners' sentences are composed at construction from the model's state at that moment, whereas a
 * click reads the model afresh.
 */
#include "LumaroUI/Board/WelcomeCard.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroUI/Board/BoardParts.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Look/ShownText.h"
#include "LumaroUI/Look/Symbols.h"
#include "LumaroUI/Model/AppModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <filesystem>

namespace lumaro {
namespace {

// The labels belong to `parent`, but the returned row has no owner until the caller adds it to a
// layout.
QLayout* step(const QString& number, const QString& text, const Palette& pal, QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* digit = plainLabel(number, Font::board(11, QFont::DemiBold), pal.amber(), parent);
    // A fixed width makes the three texts start at the same left edge, whatever the width of their
    // digits.
    digit->setFixedWidth(14);
    digit->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    digit->setAccessibleName(QString());
    auto* words = plainLabel(text, Font::system(13), pal.text(), parent);
    words->setWordWrap(true);
    row->addWidget(digit, 0, Qt::AlignTop);
    row->addWidget(words, 1);
    return row;
}

std::string lastComponent(const std::string& path) {
    std::string name = std::filesystem::path(path).filename().string();
    // A trailing slash leaves the filename empty, so "/a/Downloads/" is tried again as
    // "/a/Downloads" and gives "Downloads". For "/" the second try is empty too, and the path
    // itself is returned.
    if (name.empty()) {
        name = std::filesystem::path(path).parent_path().filename().string();
    }
    return name.empty() ? path : name;
}

} // namespace

WelcomeCard::WelcomeCard(AppModel& model, const Palette& pal, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(22, 8, 22, 20);
    column->setSpacing(18);
    auto* heading =
        plainLabel(QStringLiteral("Move a file once. Lumaro remembers where that kind of file goes."),
                   Font::system(17, QFont::DemiBold), pal.text(), this);
    heading->setWordWrap(true);
    column->addWidget(heading);

    auto* steps = new QVBoxLayout;
    steps->setSpacing(12);
    steps->addLayout(
        step(QStringLiteral("1"),
             QStringLiteral("New downloads get a small tag in the corner saying where they belong. "
                            "One click moves them."),
             pal, this));
    steps->addLayout(
        step(QStringLiteral("2"),
             QStringLiteral("Move a file yourself, or pick a folder from its tag, and Lumaro learns "
                            "that route. Every route asks first."),
             pal, this));
    steps->addLayout(
        step(QStringLiteral("3"),
             QStringLiteral("Nothing is ever deleted or overwritten, and every move can be undone. "
                            "Lumaro runs entirely on this computer."),
             pal, this));
    column->addLayout(steps);

    auto* lives = plainLabel(
        QStringLiteral("Lumaro lives in the system tray. Press Ctrl+Alt+Space to open this board any time."),
        Font::system(12.5), pal.meta(), this);
    lives->setWordWrap(true);
    column->addWidget(lives);

    // Nothing asks for folder access on Linux, so the button stands alone at the trailing end.
    auto* last = new QHBoxLayout;
    last->addStretch(1);
    start_ = new PrimaryButton(
        QStringLiteral("Start Watching"), pal, true, [this] { start(); }, this);
    last->addWidget(start_);
    column->addLayout(last);
}

void WelcomeCard::start() {
    model_.beginWatching();
}

AccessBanner::AccessBanner(AppModel& model, const Palette& pal, QWidget* parent)
    : QWidget(parent), model_(model), pal_(pal) {
    // The height is fixed, which is why the text below has to stay on a single line.
    setFixedHeight(height);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 0, 22, 0);
    row->setSpacing(10);
    auto* mark = new QLabel(this);
    const QImage symbol = Symbols::image("exclamationmark.triangle", pal.alert(), 12, devicePixelRatioF());
    mark->setPixmap(QPixmap::fromImage(symbol));
    row->addWidget(mark);
    text_ = plainLabel(sentence(model.inaccessible()), Font::system(12.5), pal.text(), this);
    // One line, cut at its end, whatever the names' lengths.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    text_->setMinimumWidth(0);
    row->addWidget(text_, 1);
    row->addWidget(new FooterButton(
        QString::fromUtf8(Wording::showInFileManager), pal, pal.amber(), [this] { showInFileManager(); },
        this));
}

QString AccessBanner::sentence(const std::vector<std::string>& folders) {
    QStringList names;
    for (const std::string& folder : folders) {
        // Only the last part of each path is named: "/home/a/Documents" and "/home/a/Downloads"
        // read as "Documents and Downloads".
        names << ShownText::name(QString::fromUtf8(lastComponent(folder)));
    }
    return QStringLiteral("Lumaro can't see ") + names.join(QStringLiteral(" and ")) +
           QStringLiteral(". Check its permissions in your file manager.");
}

QString AccessBanner::text() const {
    return text_->text();
}

void AccessBanner::showInFileManager() {
    // The list is read again at the click, since it may have emptied after the banner was built;
    // an unset `open` effect makes the button do nothing.
    if (model_.inaccessible().empty() || !model_.effects().open) {
        return;
    }
    const std::filesystem::path folder(model_.inaccessible().front());
    // Opens the folder that contains the first unseen one, so that its permissions can be reached
    // from outside: "/home/a/Downloads" opens "/home/a".
    std::filesystem::path parent = folder.parent_path();
    if (!folder.has_filename()) { // "/a/b/": its own parent is "/a/b"
        parent = parent.parent_path();
    }
    // A path of a single relative name has no parent, so the root is opened instead.
    model_.effects().open(parent.empty() ? std::string("/") : parent.string());
}

AlertBanner::AlertBanner(AppModel& model, const Palette& pal, QWidget* parent)
    : QWidget(parent), model_(model), pal_(pal) {
    setObjectName(QStringLiteral("alertBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 10, 22, 10);
    row->setSpacing(10);
    auto* mark = new QLabel(this);
    const QImage symbol = Symbols::image("exclamationmark.triangle", pal.alert(), 12, devicePixelRatioF());
    mark->setPixmap(QPixmap::fromImage(symbol));
    // Kept at the top so the mark stays beside the first line when the text wraps to several.
    row->addWidget(mark, 0, Qt::AlignTop);
    text_ = plainLabel(sentence(model), Font::system(12.5), pal.text(), this);
    // Wrapping makes the height depend on the width, so this banner sets no fixed height and
    // answers `heightAt` instead.
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text_, 1);
    // The local variable hides the method of the same name, so the closure has to call it through
    // `this`.
    auto* dismiss = new FooterButton(
        QStringLiteral("Dismiss"), pal, pal.amber(), [this] { this->dismiss(); }, this);
    dismiss->setObjectName(QStringLiteral("dismissAlerts"));
    row->addWidget(dismiss, 0, Qt::AlignVCenter);
}

QString AlertBanner::sentence(const AppModel& model) {
    QStringList all;
    // Alerts keep the model's order and are parted by one space; with no alerts the result is
    // empty.
    for (const AppModel::Alert& alert : model.alerts())
        all << QString::fromUtf8(alert.text);
    return all.join(QLatin1Char(' '));
}

QString AlertBanner::text() const {
    return text_->text();
}

int AlertBanner::heightAt(int width) const {
    // The layout wraps the text at the given width and counts its own margins in, 10 pixels above
    // and 10 below. It relies on the row installed by the constructor.
    return layout()->totalHeightForWidth(width);
}

void AlertBanner::dismiss() {
    // Only the model is told; the banner does not hide or delete itself here.
    model_.dismissAlerts();
}

void AlertBanner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Qt paints a widget before its children, so the tint lies beneath the mark, the text and the
    // button.
    painter.fillRect(rect(), pal_.amberSoft());
}

void AccessBanner::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), pal_.amberSoft());
}

} // namespace lumaro
