/*
 * Turns the model's routes into the rows of a board list and carries the user's choices back to
 * the model. The static helpers map one route to its icon, captions, colour and place in the
 * order; `Items` keeps a sorted copy of the routes and calls these helpers whenever a row is
 * built. `ModeMenu` makes the clickable mode control that `Items` puts in each row. Data runs one
 * way: a command calls the model with the route's id, and the copy is refreshed when
 * `stateChanged` fires, not by the command itself.
 */
#include "LumaroUI/Board/RoutesList.h"

#include "LumaroCore/Common/Wording.h"
#include "LumaroCore/Facts/PathLabel.h"
#include "LumaroUI/Look/Font.h"
#include "LumaroUI/Look/Metrics.h"
#include "LumaroUI/Look/Symbols.h"
#include "LumaroUI/Model/AppModel.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <algorithm>

namespace lumaro {

namespace {

// The length is passed explicitly, so a NUL byte inside the text does not cut it short; bytes that
// are not valid UTF-8 become replacement characters.
QString shown(const std::string& text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

constexpr double chevronSize = 9;
// Used both to measure the flap cells and to paint the word in them, so the two stay in step.
constexpr double modeSize = Metrics::body;

} // namespace

std::vector<Route> RoutesList::sorted(const std::vector<Route>& routes) {
    std::vector<Route> result = routes;
    // Being stable, the sort leaves routes that tie on both keys in the order they came in. The
    // origin is compared before the count, so a learned route with 2 uses stands above a built-in
    // one with 40.
    std::ranges::stable_sort(result, [](const Route& a, const Route& b) {
        if (a.builtIn != b.builtIn) {
            return !a.builtIn;
        }
        return a.uses > b.uses;
    });
    return result;
}

QString RoutesList::symbol(const Route& route) {
    switch (route.matcher.which()) {
    case Matcher::Case::host:
        return QStringLiteral("globe");
    case Matcher::Case::ext:
        return QStringLiteral("doc");
    case Matcher::Case::kind:
        switch (route.matcher.fileKind()) {
        case FileKind::video:
            return QStringLiteral("play.rectangle.fill");
        case FileKind::image:
            return QStringLiteral("photo");
        case FileKind::audio:
            return QStringLiteral("music.note");
        case FileKind::document:
            return QStringLiteral("doc.text");
        case FileKind::archive:
            return QStringLiteral("archivebox");
        case FileKind::installer:
            return QStringLiteral("externaldrive");
        case FileKind::screenshot:
            return QStringLiteral("viewfinder");
        case FileKind::other:
            return QStringLiteral("doc");
        }
        // Each kind returns above, so this is reached only by a value outside the enumerators,
        // which then gets the plain document icon at the end.
        break;
    case Matcher::Case::sequence:
        return QStringLiteral("number");
    case Matcher::Case::screenshot:
        return QStringLiteral("viewfinder");
    case Matcher::Case::installedApp:
        return QStringLiteral("externaldrive");
    case Matcher::Case::duplicate:
        return QStringLiteral("doc.on.doc");
    case Matcher::Case::unpackedArchive:
        return QStringLiteral("archivebox");
    }
    return QStringLiteral("doc");
}

QString RoutesList::subtitle(const Route& route) {
    // The order of the tests decides the caption: readiness hides both origin and corrections, and
    // a built-in route never shows its correction count. A learned route with 3 corrections reads
    // "Corrected 3×", with 0 it reads "Learned".
    if (route.readyForAuto()) {
        return QStringLiteral("Ready for AUTO");
    }
    if (route.builtIn) {
        return QStringLiteral("Built in");
    }
    if (route.corrections >= 1) {
        return QStringLiteral("Corrected ") + QString::number(route.corrections) + QStringLiteral("\u00D7");
    }
    return QStringLiteral("Learned");
}

QString RoutesList::gateLine(const Target& target, const std::string& home) {
    const QString step = QStringLiteral(" \u203A ");
    switch (target.which()) {
    case Target::Case::folder:
        return shown(PathLabel::make(target.path(), home));
    case Target::Case::monthly:
        return shown(PathLabel::make(target.path(), home)) + step + QStringLiteral("Month");
    case Target::Case::sequence: {
        const Target::Sequence& s = target.series();
        // The letter N stands in for the running number. With prefix "Set ", an empty suffix and
        // sub "raw/final", the line reads: parent label › Set N › raw › final.
        QString line =
            shown(PathLabel::make(s.parent, home)) + step + shown(s.prefix) + u'N' + shown(s.suffix);
        if (s.sub) {
            // `replace` works on the temporary string, so the target's own sub path is left as it
            // was.
            line += step + shown(*s.sub).replace(u'/', step);
        }
        return line;
    }
    case Target::Case::trash:
        break;
    }
    return QStringLiteral("Trash");
}

QString RoutesList::modeWord(RouteMode mode) {
    switch (mode) {
    case RouteMode::automatic:
        return QStringLiteral("AUTO");
    case RouteMode::off:
        return QStringLiteral("OFF");
    case RouteMode::ask:
        // Shares the return after the switch, which also gives an unexpected value the word ASK.
        break;
    }
    return QStringLiteral("ASK");
}

QColor RoutesList::modeColor(RouteMode mode, const Palette& pal) {
    switch (mode) {
    case RouteMode::automatic:
        return pal.amber();
    case RouteMode::off:
        return pal.faint();
    case RouteMode::ask:
        break;
    }
    return pal.text();
}

namespace ModeMenu {

std::vector<Choice> choices(const Route& route) {
    std::vector<Choice> result{{QStringLiteral("Ask Every Time"), RouteMode::ask}};
    // A Trash route gets two choices instead of three, so this menu cannot switch it to automatic.
    if (!route.target.isTrash()) {
        result.push_back({QString::fromUtf8(Wording::runAutomatically), RouteMode::automatic});
    }
    result.push_back({QStringLiteral("Off"), RouteMode::off});
    return result;
}

QString accessibilityValue(RouteMode mode) {
    switch (mode) {
    case RouteMode::automatic:
        return QStringLiteral("Automatic");
    case RouteMode::off:
        return QStringLiteral("Off");
    case RouteMode::ask:
        break;
    }
    return QStringLiteral("Ask every time");
}

RowControl control(const Route& route, const Palette& pal, bool flat, std::function<void(RouteMode)> choose) {
    const QString word = RoutesList::modeWord(route.mode);
    // ASK and OFF have three letters and AUTO four, so the minimum of four cells gives all three
    // words the same width and the chevron stays put when the mode changes.
    const int cells = std::max<int>(4, int(word.size()));
    const double wordWidth = RowPainter::flapCellWidth(modeSize) * cells;
    const double chevron = Symbols::side(chevronSize);
    RowControl control;
    // The closures here copy what they need, since the control may be measured and painted after
    // `route` and `pal` have gone out of scope.
    control.size = [=] { return QSizeF(wordWidth + 4 + chevron, 28); };
    const QColor color = RoutesList::modeColor(route.mode, pal);
    const QColor meta = pal.meta();
    control.paint = [=](QPainter& painter, const QRectF& rect) {
        RowPainter::paintFlapWord(painter, QRectF(rect.left(), rect.top(), wordWidth, rect.height()), word,
                                  cells, modeSize, color);
        // The word is anchored to the left edge and the chevron to the right; at the width
        // reported by `size` that leaves the 4 pixel gap between them.
        Symbols::paint(painter, "chevron.up.chevron.down",
                       QRectF(rect.right() - chevron, rect.center().y() - chevron / 2, chevron, chevron),
                       meta);
    };
    control.accessibilityName = QStringLiteral("Mode for ") + shown(route.matchLabel());
    control.accessibilityValue = accessibilityValue(route.mode);
    // Without a menu the control still paints and keeps its accessible name and value.
    if (!flat && choose) {
        const std::vector<Choice> offered = choices(route);
        const RouteMode current = route.mode;
        control.menu = [offered, current, choose](QMenu& menu) {
            // Parented to the menu, so the group goes away with it; being exclusive, it keeps one
            // mode checked at a time.
            auto* group = new QActionGroup(&menu);
            group->setExclusive(true);
            for (const Choice& choice : offered) {
                QAction* action = menu.addAction(choice.title);
                action->setCheckable(true);
                action->setChecked(choice.mode == current);
                group->addAction(action);
                const RouteMode mode = choice.mode;
                // `triggered` fires on a pick, not on the `setChecked` above, so filling the menu
                // does not call `choose`. The mode is captured by value because the loop's
                // reference ends with its pass.
                QObject::connect(action, &QAction::triggered, &menu, [choose, mode] { choose(mode); });
            }
        };
    }
    return control;
}

} // namespace ModeMenu

// A spacer, the routes in display order, and the note on modes.
class RoutesList::Items final : public BoardListModel {
public:
    Items(AppModel& model, const Palette& pal, QObject* parent)
        : BoardListModel(pal, parent), model_(model) {}

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        // Two rows are added for the spacer and the note: 3 routes give 5 rows, with the routes at
        // 1 to 3, and no routes still give 2. A valid parent has no children because the list is
        // flat.
        return parent.isValid() ? 0 : int(routes_.size()) + 2;
    }
    [[nodiscard]] Kind kind(int index) const override {
        if (index == 0) {
            return Kind::spacer;
        }
        return index == rowCount() - 1 ? Kind::note : Kind::row;
    }
    [[nodiscard]] double spacerHeight(int) const override { return 6; }
    [[nodiscard]] QString note(int) const override { return explanation; }

    void setStatic(bool flat) {
        flat_ = flat;
        repaintAll();
    }

    // A route's new mode or count repaints its row alone; a new order lays the list out again.
    void update() { replaceRecords(routes_, sorted(model_.routes()), 1); }

    [[nodiscard]] BoardRow row(int index) const override {
        // Undoes the shift made by the spacer: row 1 is the first route. `at` throws for the
        // spacer or the note, so call this only for indexes whose kind is `row`.
        const Route& r = routes_.at(std::size_t(index - 1));
        BoardRow row;
        row.symbol = symbol(r);
        row.name = shown(r.matchLabel());
        row.sub = subtitle(r);
        row.gate = gate(r.target);
        row.gateSub = gateLine(r.target, model_.folders().home);
        row.status = modeWord(r.mode);
        row.statusColor = modeColor(r.mode, pal());
        row.time = QString::number(r.uses) + QStringLiteral("\u00D7");
        row.dimmed = r.mode == RouteMode::off;
        row.pal = pal();
        // Comes after the display fields and adds the parts that act: the mode control and the
        // context menu.
        addCommands(row, r);
        return row;
    }

private:
    [[nodiscard]] QString gate(const Target& target) const;
    void addCommands(BoardRow& row, const Route& r) const;

    AppModel& model_;
    // Read when a row's control is built; while true, the mode control has no menu.
    bool flat_ = false;
    // A sorted copy, not the model's own list; `update` must run for changes in the model to show.
    std::vector<Route> routes_;
};

QString RoutesList::Items::gate(const Target& target) const {
    return shown(AppModel::gateLabel(target));
}

void RoutesList::Items::addCommands(BoardRow& row, const Route& r) const {
    AppModel* model = &model_;
    // The closures hold the id and the model pointer instead of `r`, which refers into `routes_`
    // and may not survive the next update. The model must outlive the rows.
    const Uuid id = r.id;
    row.statusControl =
        ModeMenu::control(r, pal(), flat_, [model, id](RouteMode mode) { model->setMode(id, mode); });
    // Both conditions are settled when the row is built, so the menu matches the route as it was
    // at the last build.
    const bool changesGate = AppModel::canChangeGate(r);
    const bool learned = !r.builtIn;
    row.menu = [model, id, changesGate, learned](QMenu& menu) {
        if (changesGate) {
            menu.addAction(QStringLiteral("Change Gate\u2026"), [model, id] { model->changeGate(id); });
        }
        if (learned) {
            // When no gate command precedes it, this separator comes first, and QMenu by default
            // does not show a leading one.
            menu.addSeparator();
            menu.addAction(QStringLiteral("Forget Route"), [model, id] { model->forget(id); });
        }
    };
}

RoutesList::RoutesList(AppModel& model, const Palette& pal, QWidget* parent)
    : ListFrame(
          {QStringLiteral("ROUTE"), QStringLiteral("GATE"), QStringLiteral("MODE"), QStringLiteral("USED")},
          std::nullopt, pal, parent),
      items_(new Items(model, pal, this)) {
    // Fills the rows before the list sees the model; the signal connected below only reports later
    // changes.
    items_->update();
    list()->setBoardModel(items_);
    connect(&model, &AppModel::stateChanged, this, [this] { items_->update(); });
}

void RoutesList::setStatic(bool flat) {
    ListFrame::setStatic(flat);
    // The frame and the rows each hold their own state, so both have to be told; skipping this
    // call would leave the mode menus as they were.
    items_->setStatic(flat);
}

} // namespace lumaro
