// The history list with 2,000 entries: building it (model, layout and the first paint of the rows on
// screen) and one search keystroke to the filtered list, against a plain QListView over the same
// strings filtered the same way.

#include "BenchSupport.h"
#include "LumaroUI/Board/DepartedList.h"
#include "LumaroUI/Look/Palette.h"
#include "LumaroUI/Model/AppModel.h"
#include "LumaroUI/Model/Seams/QtScheduler.h"
#include "LumaroUI/Model/Seams/ThreadPoolExecutor.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <memory>

namespace {

using namespace lumaro;

// With eight name patterns taken in turn, 2,000 entries give 250 of each. Only the first pattern's
// names and labels contain "invoic" or "invoice", so either search keeps the same 250 entries.
constexpr int entries = 2000;
const std::string home = "/home/you";
const QSize screen(780, 420);

// Records come out oldest first, 40 minutes apart. The last one falls 1999 * 40 = 79,960 minutes,
// about 55.5 days, after a start 60 days back, so no entry lies in the future.
std::vector<MoveRecord> history() {
    const char* names[] = {"invoice-%d.pdf", "IMG_%d.jpg",   "Screenshot from 2026-12-%d.png",
                           "track-%d.flac",  "setup-%d.deb", "report-%d.docx",
                           "holiday-%d.mov", "notes-%d.txt"};
    const char* labels[] = {"Documents › Finance › Invoices",
                            "Pictures › Phone",
                            "Pictures › Screenshots › 2026-12",
                            "Music",
                            "Trash",
                            "Documents › Work",
                            "Videos",
                            "Documents"};
    std::vector<MoveRecord> all;
    const Date start = now() - std::chrono::hours(24 * 60);
    for (int i = 0; i < entries; ++i) {
        MoveRecord r;
        r.id = Uuid::random();
        char name[80];
        std::snprintf(name, sizeof name, names[i % 8], 1000 + i);
        r.name = name;
        r.from = home + "/Downloads/" + r.name;
        r.to = home + "/Documents/" + r.name;
        r.at = start + std::chrono::minutes(i * 40);
        r.pathLabel = labels[i % 8];
        // The gate is the last word of the label: "Documents › Finance › Invoices" gives
        // "Invoices". For a label without a space, such as "Music", rfind gives npos, and adding 1
        // wraps to 0, so the whole label is kept.
        r.gate = r.pathLabel.substr(r.pathLabel.rfind(' ') + 1);
        r.kind = FileKind::allCases[std::size_t(i % 8)];
        // One entry in eight, the screenshots, carries a longer text to search; the first, at i =
        // 2, has order #4002. The others leave the optional unset, which strings() turns into an
        // empty string.
        if (i % 8 == 2) {
            r.text = "Order confirmation. Your order #" + std::to_string(4000 + i) +
                     " from shop.example ships on Friday; track it at parcels.test.";
        }
        all.push_back(std::move(r));
    }
    return all;
}

// QApplication keeps using argc and argv after its constructor, so both live in this struct and
// are declared before the application, which is therefore destroyed first.
struct App {
    int argc = 1;
    char name[8] = "bench";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<QApplication> app;
    App() {
        // Must be set before the QApplication is made, because the platform plugin is chosen in
        // its constructor.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    }
};

// A process may hold only one QApplication, so the benchmarks share this one. It is made on the
// first call, which has to come before any widget is created.
App& application() {
    static App app;
    return app;
}

// The model the board's list reads, holding the history.
struct Model {
    // The clock, scheduler and executor are declared before the model that is handed them, so they
    // are built first and outlive it.
    SystemTime clock;
    QtScheduler scheduler;
    ThreadPoolExecutor executor{1, 1};
    std::unique_ptr<AppModel> model;
    Model() {
        LumaroState state = LumaroState::fresh(home);
        state.welcomed = true;
        state.history = history();
        UserFolders folders{home, home + "/.local/share/Lumaro", home + "/.local/share/Trash"};
        model = std::make_unique<AppModel>(
            ModelSeams{clock, scheduler, executor},
            AppModelSetup{folders, nullptr, Effects::none(), std::move(state), InstalledApps(), nullptr, {}});
    }
};

// What the plain list shows and searches: the same text the model searches in.
QStringList strings(const std::vector<MoveRecord>& records) {
    QStringList list;
    // Read backwards, so the newest entry leads: row 0 is "notes-2999.txt Documents " from i =
    // 1999.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        list << QString::fromStdString(it->name + " " + it->pathLabel + " " + it->text.value_or(""));
    }
    return list;
}

// A row is kept when it contains every term, in any order and any case: "Invoice  PDF" asks for
// both "invoice" and "pdf". A blank search keeps all rows.
QStringList filtered(const QStringList& all, const QString& search) {
    const QStringList terms = search.trimmed().toLower().split(u' ', Qt::SkipEmptyParts);
    if (terms.isEmpty()) {
        return all;
    }
    QStringList kept;
    for (const QString& s : all) {
        const QString lower = s.toLower();
        if (std::ranges::all_of(terms, [&](const QString& t) { return lower.contains(t); })) {
            kept << s;
        }
    }
    return kept;
}

// render() draws the widget and its children at once, so the cost of painting falls inside the
// timing without waiting for a paint event.
void paint(QWidget& widget, QImage& image) {
    QPainter painter(&image);
    widget.render(&painter);
}

// Laid out at the board's list size, as on screen (offscreen here).
void place(QWidget& widget) {
    widget.resize(screen);
    widget.show();
    // A plain QListView has no layout of its own, hence the check. Activating a layout here places
    // the children now, not at a later turn of the event loop, which the benchmarks never run.
    if (widget.layout()) {
        widget.layout()->activate();
    }
}

// Guards against timing a collapsed or empty list: the viewport must be over 210 pixels high and a
// row must lie at y = 300.
bool fillsTheScreen(const QAbstractItemView& view) {
    return view.viewport()->height() > screen.height() / 2 && view.indexAt(QPoint(10, 300)).isValid();
}

// The model and its history are made once, outside the timing. The list is a local of the loop
// body, so each iteration pays for destroying it as well as for building it.
void HistoryBuild(benchmark::State& state) {
    application();
    Model m;
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        DepartedList list(
            *m.model, [] { return now(); }, Palette::dark);
        place(list);
        list.list()->doItemsLayout();
        paint(list, image);
        if (!fillsTheScreen(*list.list())) state.SkipWithError("the list was not laid out");
    }
}

void PlainBuild(benchmark::State& state) {
    application();
    Model m;
    // The strings are joined before the loop, so the timing covers only the string model, the
    // view, its layout and the paint.
    const QStringList all = strings(m.model->history());
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QStringListModel model(all);
        QListView view;
        view.setModel(&model);
        place(view);
        view.doItemsLayout();
        paint(view, image);
        if (!fillsTheScreen(view)) state.SkipWithError("the list was not laid out");
    }
}

// Each iteration types or deletes the last letter of "invoice".
const std::string searches[] = {"invoic", "invoice"};

void HistoryKeystroke(benchmark::State& state) {
    application();
    Model m;
    DepartedList list(
        *m.model, [] { return now(); }, Palette::dark);
    place(list);
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        // The index alternates between the two terms, so each iteration sets a search that differs
        // from the one before.
        m.model->setSearch(searches[i++ % 2]);
        list.list()->doItemsLayout();
        paint(list, image);
    }
    // Checked after the loop, so the check itself costs no measured time; it sees the list as the
    // last search left it.
    if (!fillsTheScreen(*list.list())) state.SkipWithError("the list was not laid out");
}

void PlainKeystroke(benchmark::State& state) {
    application();
    Model m;
    const QStringList all = strings(m.model->history());
    QStringListModel model(all);
    QListView view;
    view.setModel(&model);
    place(view);
    QImage image(screen, QImage::Format_ARGB32_Premultiplied);
    int i = 0;
    for (auto _ : state) {
        // Each pass filters the full list again, not the previous result, so the timing includes
        // lowercasing and searching all 2,000 strings.
        model.setStringList(filtered(all, QString::fromStdString(searches[i++ % 2])));
        view.doItemsLayout();
        paint(view, image);
    }
    if (!fillsTheScreen(view)) state.SkipWithError("the list was not laid out");
}

} // namespace

BENCHMARK(HistoryBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainBuild)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(HistoryKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PlainKeystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

// The pairs refer to the benchmarks by name as strings, so renaming a function above means
// changing its string here too.
int main(int argc, char** argv) {
    return lumaro::bench::runWithRatios(
        argc, argv, {{"HistoryBuild", "PlainBuild"}, {"HistoryKeystroke", "PlainKeystroke"}});
}
