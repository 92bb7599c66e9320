/*
 * Drives the board's three lists, waiting files, history and routes, from a model filled with
 * sample data, and reads back the rows they offer. A test puts departures, records or routes into
 * the model, builds a list over it and compares the row's texts, colours, actions and menus; later
 * changes to the model must reach a list that is already built. Some tests show the widget and
 * send clicks or scroll it, which needs a layout first. What would open a folder or a file is
 * recorded as text by the test kit, so it can be compared.
 */
#include "BoardSamples.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Board/DepartedList.h"
#include "LumaroUI/Board/DeparturesList.h"
#include "LumaroUI/Board/RoutesList.h"
#include "LumaroUI/Look/FooterButton.h"
#include "LumaroUI/Tags/TagMenu.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace lumaro {
namespace {

using test::BoardModel;

// A reference, so that the lists and the expected colours draw on the same palette object.
const Palette& pal = Palette::dark;

// The expected texts hold characters such as › and ×, so the bytes are decoded as UTF-8 by name.
QString q(const char* text) {
    return QString::fromUtf8(text);
}

// Leaves out group headers, spacers and notes, so an index into the result is not a row number in
// the model. The rows are copies: after a change to the model they still show the old state, and
// the tests call this again to see the new one.
std::vector<BoardRow> rowsOf(BoardListModel& items) {
    std::vector<BoardRow> rows;
    for (int i = 0; i < items.rowCount(); ++i) {
        if (items.kind(i) == BoardListModel::Kind::row) {
            rows.push_back(items.row(i));
        }
    }
    return rows;
}

// Lets the row fill an empty menu, as a right click would, and lists the titles with "--" for a
// separator. A row without a menu callback gives an empty list, the same as a callback that adds
// nothing.
QStringList menuTitles(const BoardRow& row) {
    QMenu menu;
    if (row.menu) {
        row.menu(menu);
    }
    QStringList titles;
    for (QAction* action : menu.actions()) {
        titles << (action->isSeparator() ? QStringLiteral("--") : action->text());
    }
    return titles;
}

// Fills a menu of its own and sets off the first item with this exact title. The row must have a
// menu callback. The function returns right after the trigger, because the action may change the
// model the row came from.
void trigger(const BoardRow& row, const QString& title) {
    QMenu menu;
    row.menu(menu);
    for (QAction* action : menu.actions()) {
        if (action->text() == title) {
            action->trigger();
            return;
        }
    }
    // Marks the test as failed but lets it run on, so the checks that follow may fail as well.
    ADD_FAILURE() << "no menu item " << title.toStdString();
}

// ---- Waiting files

TEST(DeparturesList, EachStatusOfAWaitingFile) {
    BoardModel board;
    const Proposal docs = test::proposalTo("Documents/Finance/Invoices", "from billing.example");
    Proposal fresh = test::proposalTo("Documents/Travel/Lisbon", "trips");
    fresh.createsFolder = true;
    Proposal trash = Proposal::trash("a copy is still there", std::nullopt);
    trash.gate = "Trash";
    trash.pathLabel = "Trash";
    // One time for the files and the two records. It lies 120 seconds before the board's clock,
    // which is why the time column reads "2m" in each case.
    const Date at = board.ago(120);

    struct Case {
        const char* what;
        Departure file;
        const char* status;
        QColor color;
        const char* gateSub;
        bool dimmed;
        bool selectable;
        const char* gate = nullptr; // the proposal's, unless given
    };
    // Where two files went, by their moves' records: a folder chosen for a file without a route, and
    // the archive.
    MoveRecord chosen = test::moved("file10.pdf", at);
    // Gives this record a gate that no proposal in the test has, so "Receipts" in a row can have
    // come from the record alone.
    chosen.gate = "Receipts";
    chosen.pathLabel = "Documents › Receipts";
    MoveRecord archivedRecord = test::moved("file11.pdf", at);
    archivedRecord.gate = "Archive";
    archivedRecord.pathLabel = "Archive › 2026-12";
    archivedRecord.archived = true;
    // The records must be in the history before the lists are built, because the last two cases
    // refer to them by recordID.
    board.setHistory({chosen, archivedRecord});
    // The edit runs last, on a file that is otherwise complete, so a case can override what the
    // common part has set. The id is also part of the file's name.
    auto make = [&](std::uint64_t id, std::optional<Proposal> p, auto edit) {
        Departure d = test::waitingFile(id, "file" + std::to_string(id) + ".pdf", FileKind::document,
                                        10'000'000, at, std::move(p));
        edit(d);
        return d;
    };
    const auto none = [](Departure&) {};
    // Some cases settle which of two facts wins. A clash together with a failure reads CLASH, but
    // its second line is the failure's text. A copy shows its bytes instead of the "new folder"
    // remark its proposal would give. The file archived from the board has a proposal and a
    // record, and the record's gate and path are shown.
    std::vector<Case> cases{
        {"ready", make(1, docs, none), "READY", pal.amber(), "Documents › Finance › Invoices", false, true},
        {"ready, new folder", make(2, fresh, none), "READY", pal.amber(),
         "Documents › Travel › Lisbon · new folder", false, true},
        {"unsorted", make(3, std::nullopt, none), "UNSORTED", pal.meta(), "Choose a folder", false, true},
        {"failed", make(4, docs, [](Departure& d) { d.failure = "The disk is full."; }), "FAILED",
         pal.alert(), "The disk is full.", false, true},
        {"clash and failure",
         make(5, docs,
              [](Departure& d) {
                  d.failure = "Name taken.";
                  d.clash = Departure::Clash{};
              }),
         "CLASH", pal.alert(), "Name taken.", false, true},
        {"moving",
         make(6, fresh,
              [](Departure& d) {
                  d.status = Departure::Status::moving;
                  // Half of the 10,000,000 bytes, hence "5.0 MB of 10.0 MB" in the line below the
                  // gate.
                  d.progress = 0.5;
              }),
         "MOVING", pal.amber(), "Copying to another drive · 5.0 MB of 10.0 MB", false, false},
        {"moved", make(7, docs, [](Departure& d) { d.status = Departure::Status::departed; }), "MOVED",
         pal.done(), "Documents › Finance › Invoices", true, false},
        {"trashed", make(8, trash, [](Departure& d) { d.status = Departure::Status::departed; }), "TRASHED",
         pal.done(), "Trash", true, false},
        {"archived",
         make(9, docs,
              [](Departure& d) {
                  d.status = Departure::Status::departed;
                  d.archived = true;
              }),
         "ARCHIVED", pal.done(), "Documents › Finance › Invoices", true, false},
        {"moved to a chosen folder",
         make(10, std::nullopt,
              [&](Departure& d) {
                  d.status = Departure::Status::departed;
                  d.recordID = chosen.id;
              }),
         "MOVED", pal.done(), "Documents › Receipts", true, false, "Receipts"},
        {"archived from the board",
         make(11, docs,
              [&](Departure& d) {
                  d.status = Departure::Status::departed;
                  d.archived = true;
                  d.recordID = archivedRecord.id;
              }),
         "ARCHIVED", pal.done(), "Archive › 2026-12", true, false, "Archive"},
    };
    for (const Case& c : cases) {
        // Replaces the file of the case before, so the list built next has a single row to look
        // at.
        board.setDepartures({c.file});
        DeparturesList list(board.model(), board.now(), pal);
        const std::vector<BoardRow> rows = rowsOf(*list.items());
        ASSERT_EQ(rows.size(), 1u) << c.what;
        const BoardRow& row = rows.front();
        EXPECT_EQ(row.status, q(c.status)) << c.what;
        EXPECT_EQ(row.statusColor, c.color) << c.what;
        EXPECT_EQ(row.gateSub, q(c.gateSub)) << c.what;
        // The second line has a colour of its own exactly when there is a failure to tell.
        EXPECT_EQ(row.gateSubColor.has_value(), c.file.failure.has_value()) << c.what;
        EXPECT_EQ(row.dimmed, c.dimmed) << c.what;
        EXPECT_EQ(row.selectable, c.selectable) << c.what;
        // Progress belongs to a file that is being moved; for the other states the row must carry
        // none.
        EXPECT_EQ(row.progress, c.file.status == Departure::Status::moving ? c.file.progress : std::nullopt)
            << c.what;
        // The expected gate is the case's own if it names one, then the proposal's, and a dash for
        // a file that has neither.
        const QString gate = c.gate                ? q(c.gate)
                             : c.file.proposal ? QString::fromStdString(c.file.proposal->gate)
                                               : q("—");
        EXPECT_EQ(row.gate, gate) << c.what;
        EXPECT_EQ(row.time, q("2m")) << c.what;
    }
}

TEST(DeparturesList, SecondLineNamesTheSiteOrTheKindAndTheSize) {
    BoardModel board;
    // The ages 5, 4 and 3 put the files in reverse order in the list, so the installer comes
    // first.
    board.setDepartures({
        test::waitingFile(1, "talk.mp4", FileKind::video, 1'240'000'000, board.ago(5), std::nullopt),
        test::waitingFile(2, "mix.flac", FileKind::audio, 48'200'000, board.ago(4), std::nullopt),
        test::waitingFile(3, "setup.deb", FileKind::installer, 2'000, board.ago(3), std::nullopt,
                          "tools.example"),
    });
    DeparturesList list(board.model(), board.now(), pal);
    const std::vector<BoardRow> rows = rowsOf(*list.items()); // newest first
    ASSERT_EQ(rows.size(), 3u);
    // A known site takes the place of the kind. Sizes count in thousands: 2,000 bytes are 2.0 kB,
    // and 1,240,000,000 are rounded to 1.2 GB.
    EXPECT_EQ(rows[0].sub, q("tools.example · 2.0 kB"));
    EXPECT_EQ(rows[1].sub, q("Audio File · 48.2 MB"));
    EXPECT_EQ(rows[2].sub, q("Video · 1.2 GB"));
    EXPECT_EQ(rows[2].symbol, q("play.rectangle.fill"));
}

TEST(DeparturesList, GroupsFollowTheModelWithHeadersAndAClosingSpacer) {
    BoardModel board;
    board.setDepartures(test::sampleDepartures(board));
    DeparturesList list(board.model(), board.now(), pal);
    BoardListModel& items = *list.items();
    const auto groups = board.model().departureGroups();
    // Each group adds one header and its files. Two groups of three files, for example, would make
    // 1 + 4 + 4 = 9 rows.
    int expected = 1; // the closing spacer
    for (const auto& g : groups) {
        expected += 1 + int(g.items.size());
    }
    ASSERT_EQ(items.rowCount(), expected);
    EXPECT_EQ(items.kind(0), BoardListModel::Kind::group);
    EXPECT_EQ(items.group(0).title, QString::fromStdString(groups[0].id));
    EXPECT_EQ(items.kind(items.rowCount() - 1), BoardListModel::Kind::spacer);
    EXPECT_FALSE(list.showsEmpty());
}

// A copy's progress redraws its own row and nothing else.
TEST(DeparturesList, ProgressOfOneFileRepaintsThatRowAlone) {
    BoardModel board;
    std::vector<Departure> files = test::sampleDepartures(board);
    board.setDepartures(files);
    DeparturesList list(board.model(), board.now(), pal);
    // File 106 is the sample's running copy. Its row is noted before the update, and the signal
    // has to name this same row.
    const std::optional<int> videoRow = list.rowOf(106);
    ASSERT_TRUE(videoRow);
    std::vector<std::pair<int, int>> changed;
    int resets = 0;
    QObject::connect(
        list.items(), &QAbstractItemModel::dataChanged,
        [&](const QModelIndex& from, const QModelIndex& to) { changed.emplace_back(from.row(), to.row()); });
    QObject::connect(list.items(), &QAbstractItemModel::modelReset, [&] { ++resets; });

    // Changes one file in the test's own copy; the whole set is then handed over again, so it is
    // up to the model and the list to find out what differs.
    for (Departure& d : files) {
        if (d.id() == 106) {
            d.progress = 0.43;
        }
    }
    board.setDepartures(files);

    EXPECT_EQ(resets, 0);
    // One signal whose first and last row are the same. A second signal or a wider range would
    // mean that rows which did not change are drawn again.
    EXPECT_EQ(changed, (std::vector<std::pair<int, int>>{{*videoRow, *videoRow}}));
    EXPECT_EQ(list.items()->row(*videoRow).progress, 0.43);
}

// Files arriving while the board is open are inserted where they belong and files that go are taken
// out, so the view never lays out the whole list again for each of thousands of files.
TEST(DeparturesList, FilesThatComeAndGoAreInsertedAndRemovedInPlace) {
    BoardModel board;
    std::vector<Departure> files = test::sampleDepartures(board);
    board.setDepartures(files);
    DeparturesList list(board.model(), board.now(), pal);
    using Range = std::pair<int, int>;
    std::vector<Range> inserted;
    std::vector<Range> removed;
    int resets = 0;
    QObject::connect(list.items(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int from, int to) { inserted.emplace_back(from, to); });
    QObject::connect(list.items(), &QAbstractItemModel::rowsRemoved,
                     [&](const QModelIndex&, int from, int to) { removed.emplace_back(from, to); });
    QObject::connect(list.items(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const int rows = list.items()->rowCount();
    // The new file is given the gate of the group already on top, so no group has to change its
    // place and the list can insert a single row.
    const std::string newestGate = list.items()->group(0).title.toStdString();

    files.push_back(test::waiting(900, "new.pdf", test::proposal(newestGate))); // heads its group
    board.setDepartures(files);
    files.push_back(test::waiting(901, "other.pdf", test::proposal("Elsewhere"))); // a group of its own
    board.setDepartures(files);
    // The first file goes to row 1, right below the header in row 0. The second brings its header
    // along, so rows 0 and 1 arrive together.
    EXPECT_EQ(inserted, (std::vector<Range>{{1, 1}, {0, 1}}));
    // File 900 stood in row 1 and was pushed down by the two rows of the new group.
    EXPECT_EQ(list.rowOf(900), 3);
    EXPECT_EQ(list.rowOf(901), 1);
    EXPECT_EQ(list.items()->group(0).title.toStdString(), "Elsewhere");

    // File 901 is last in the vector, so the one before it is 900.
    files.erase(files.end() - 2); // 900 goes, then 901
    board.setDepartures(files);
    files.pop_back();
    board.setDepartures(files);
    // File 900 leaves row 3 alone, as its group has other files. File 901 was the last of its
    // group and takes the header with it, rows 0 to 1.
    EXPECT_EQ(removed, (std::vector<Range>{{3, 3}, {0, 1}}));
    EXPECT_EQ(list.items()->rowCount(), rows);
    EXPECT_EQ(list.items()->group(0).title.toStdString(), newestGate);
    EXPECT_EQ(resets, 0);
}

// A file arriving in an older group brings that group to the top and lays the list out again; the list
// then reads exactly as one built afresh, a file that changed meanwhile included.
TEST(DeparturesList, GroupsThatChangePlacesListWhatTheModelHasNow) {
    BoardModel board;
    std::vector<Departure> files = test::sampleDepartures(board);
    board.setDepartures(files);
    DeparturesList list(board.model(), board.now(), pal);
    // Writes a list out as lines of text, headers marked with "#", so that two lists can be
    // compared in content and order at once. Spacers are left out.
    const auto shown = [](BoardListModel& items) {
        std::vector<std::string> lines;
        for (int i = 0; i < items.rowCount(); ++i) {
            if (items.kind(i) == BoardListModel::Kind::group)
                lines.push_back("# " + items.group(i).title.toStdString());
            if (items.kind(i) != BoardListModel::Kind::row) continue;
            const BoardRow row = items.row(i);
            lines.push_back(
                (row.name + " | " + row.gate + " | " + row.gateSub + " | " + row.status).toStdString());
        }
        return lines;
    };
    int resets = 0;
    QObject::connect(list.items(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    const auto groups = board.model().departureGroups();
    // With a single group the oldest would also be the newest, and nothing would have to change
    // places.
    ASSERT_GE(groups.size(), 2U);
    const std::string oldestGate = groups.back().id;
    // Another file changes in the same update. The list must show this too, although the update is
    // handled as a new layout and not row by row.
    files[1].failure = "The disk is full.";
    files.push_back(test::waiting(900, "late.pdf", test::proposal(oldestGate)));
    board.setDepartures(files);

    // Built after the change from the same model, as the measure for the older list. The reset
    // counter is connected to the older list alone.
    DeparturesList fresh(board.model(), board.now(), pal);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(list.items()->group(0).title.toStdString(), oldestGate);
    EXPECT_EQ(shown(*list.items()), shown(*fresh.items()));
}

// What a click on a waiting file's row does, by the keys held and whether a selection exists. The files
// are not on disk: a move that runs says the file is gone.
TEST(DeparturesList, ClickRulesByKeysAndSelection) {
    enum class Effect { moved, held, chooses, nothing };
    // File 7 is the one clicked; file 8 is there to be selected beforehand. Shift or Ctrl selects
    // the clicked file even when nothing was selected. Once a selection exists, a plain or Alt
    // click adds to it as well, and the file itself is left alone.
    const struct {
        const char* what;
        bool unsorted;
        bool clash;
        Qt::KeyboardModifiers keys;
        bool selecting;
        Effect effect;
        std::set<std::uint64_t> selected; // afterwards
    } cases[] = {
        {"plain", false, false, Qt::NoModifier, false, Effect::moved, {}},
        {"alt keeps", false, false, Qt::AltModifier, false, Effect::held, {}},
        {"unsorted asks for a folder", true, false, Qt::NoModifier, false, Effect::chooses, {}},
        {"clash keeps both", false, true, Qt::NoModifier, false, Effect::moved, {}},
        {"shift is for ranges", false, false, Qt::ShiftModifier, false, Effect::nothing, {7}},
        {"shift extends to the selected", false, false, Qt::ShiftModifier, true, Effect::nothing, {7, 8}},
        {"ctrl is for the selection", false, false, Qt::ControlModifier, false, Effect::nothing, {7}},
        {"alt while selecting", false, false, Qt::AltModifier, true, Effect::nothing, {7, 8}},
        {"plain while selecting", false, false, Qt::NoModifier, true, Effect::nothing, {7, 8}},
    };
    for (const auto& c : cases) {
        BoardModel board;
        Departure file = test::waitingFile(7, "invoice.pdf", FileKind::document, 1000, board.ago(60),
                                           c.unsorted ? std::nullopt
                                                      : std::optional(test::proposalTo("Documents", "pdfs")));
        if (c.clash) {
            // An empty clash is enough: what counts for the click is that there is one.
            file.clash = Departure::Clash{};
        }
        Departure other =
            test::waitingFile(8, "other.pdf", FileKind::document, 1000, board.ago(90), std::nullopt);
        board.setDepartures({other, file});
        if (c.selecting) {
            // The selection is in place before the list is built, as if the user had already
            // picked the older file.
            board.model().setSelection({8});
        }
        DeparturesList list(board.model(), board.now(), pal);
        list.resize(780, 400);
        list.show();
        // Lays the rows out at once. The rectangle asked for below would otherwise depend on
        // events that have not been handled yet.
        list.list()->doItemsLayout();
        const std::optional<int> row = list.rowOf(7);
        ASSERT_TRUE(row) << c.what;
        const QRect rect = list.list()->itemRect(*row);
        // At x 300 the click falls on the body of the row and not on its check box, which has
        // rules of its own.
        list.list()->clickAt(QPoint(300, rect.center().y()), c.keys);

        EXPECT_EQ(board.model().selection(), c.selected) << c.what;
        const Departure* after = board.model().departure(7);
        // Asking for a folder shows up as a recorded call. Its start is compared, since the rest
        // of the text may name the file.
        const bool choseFolder = std::ranges::any_of(board.kit.effects.calls, [](const std::string& call) {
            return call.starts_with("chooseFolder");
        });
        switch (c.effect) {
        case Effect::moved:
            // The move really ran: the file was not found on disk, so its tag left the board and
            // the notice tells why.
            EXPECT_EQ(after, nullptr) << c.what;
            EXPECT_EQ(board.model().notice(), "invoice.pdf is no longer in Downloads") << c.what;
            break;
        case Effect::held:
            ASSERT_NE(after, nullptr) << c.what;
            EXPECT_EQ(after->status, Departure::Status::held) << c.what;
            break;
        case Effect::chooses:
            EXPECT_TRUE(choseFolder) << c.what;
            break;
        case Effect::nothing:
            ASSERT_NE(after, nullptr) << c.what;
            // Compares the whole file, not just its status, so a click meant for the selection
            // can't have altered it unseen.
            EXPECT_EQ(*after, file) << c.what;
            EXPECT_FALSE(choseFolder) << c.what;
            EXPECT_FALSE(board.model().notice()) << c.what;
            break;
        }
    }
}

// A click is a press and a release on the same row and the same part of it: a press on one row let go
// over another, or over another part of the same row, acts on nothing.
TEST(DeparturesList, AClickActsOnlyWhereItWasPressed) {
    BoardModel board;
    board.setDepartures(
        {test::waitingFile(7, "first.pdf", FileKind::document, 1000, board.ago(60),
                           test::proposalTo("Documents", "pdfs")),
         test::waitingFile(8, "second.pdf", FileKind::document, 1000, board.ago(90),
                           test::proposalTo("Documents", "pdfs"))});
    DeparturesList list(board.model(), board.now(), pal);
    list.resize(780, 400);
    list.show();
    list.list()->doItemsLayout();
    QWidget* viewport = list.list()->viewport();
    // Looks the row up by the file's id at the moment of the call, so a point is right for the
    // layout as it is then.
    const auto at = [&](std::uint64_t id, int x) {
        return QPoint(x, list.list()->itemRect(*list.rowOf(id)).center().y());
    };
    const int body = 300;
    // The middle of the slot that holds the check box, well to the left of the body point at 300.
    const int check = int(22 + RowPainter::slotWidth / 2);

    const struct {
        const char* what;
        QPoint press;
        QPoint release;
    } strays[] = {
        {"pressed on one row, let go on the other", at(7, body), at(8, body)},
        {"the other way round", at(8, body), at(7, body)},
        {"pressed on the check box, let go on the row", at(7, check), at(7, body)},
    };
    for (const auto& c : strays) {
        QTest::mouseMove(viewport, c.press);
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, c.press);
        QTest::mouseMove(viewport, c.release);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, c.release);
        // The cases share one board, so a stray click that did move a file must stop the test
        // here; the next case would look for a row that is gone.
        ASSERT_NE(board.model().departure(7), nullptr) << c.what;
        ASSERT_NE(board.model().departure(8), nullptr) << c.what;
        EXPECT_TRUE(board.model().selection().empty()) << c.what;
        EXPECT_FALSE(board.model().notice()) << c.what;
    }

    // The counterpart to the strays: the same kind of events, pressed and released in one place,
    // do act. Without it the cases above would also pass if the events reached no row.
    QTest::mouseMove(viewport, at(8, body));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, at(8, body));
    EXPECT_EQ(board.model().departure(8), nullptr) << "a click on the row moves its file";
    EXPECT_NE(board.model().departure(7), nullptr);
}

// The labels stand over their columns, also while the scroll bar takes its strip off the rows.
TEST(DeparturesList, ColumnLabelsLineUpWithTheRowsWithAndWithoutAScrollBar) {
    // Two files fit into a height of 400 and forty do not, which gives one list without a scroll
    // bar and one with it.
    for (const int files : {2, 40}) {
        SCOPED_TRACE(files);
        BoardModel board;
        std::vector<Departure> waiting;
        for (int i = 0; i < files; ++i)
            waiting.push_back(test::waitingFile(std::uint64_t(100 + i), "file-" + std::to_string(i) + ".pdf",
                                                FileKind::document, 1000, board.ago(60 + i),
                                                test::proposalTo("Documents", "pdfs")));
        board.setDepartures(waiting);
        DeparturesList list(board.model(), board.now(), pal);
        list.resize(780, 400);
        list.show();
        // Lets the pending layout events run, so that the scroll bar has appeared and the viewport
        // has its final width.
        QApplication::processEvents();
        EXPECT_EQ(list.list()->verticalScrollBar()->isVisible(), files > 2);
        // The rows are spread over the viewport, which the scroll bar makes narrower. Labels
        // spread over the width of the whole list would stand too far to the right.
        const RowGrid rows = RowGrid::across(QRectF(list.list()->viewport()->rect()));
        const RowGrid labels = list.columns()->grid();
        EXPECT_EQ(labels.time.right(), rows.time.right());
        EXPECT_EQ(labels.status.left(), rows.status.left());
        EXPECT_EQ(labels.gate.left(), rows.gate.left());
    }
}

TEST(DeparturesList, CopyUnderThePointerOffersCancelMovedFilesDoNothing) {
    BoardModel board;
    std::vector<Departure> files = test::sampleDepartures(board);
    board.setDepartures(files);
    DeparturesList list(board.model(), board.now(), pal);
    const BoardRow copying = list.items()->row(*list.rowOf(106));
    ASSERT_TRUE(copying.hoverAction);
    EXPECT_EQ(copying.hoverAction->title, q("CANCEL"));
    EXPECT_EQ(copying.hoverAction->accessibilityName, q("Cancel copy VID_20261212_1402.mp4"));
    // A click on the row does nothing while the copy runs; stopping it is offered by the hover
    // button alone.
    EXPECT_FALSE(copying.action);
    const BoardRow moved = list.items()->row(*list.rowOf(101));
    EXPECT_FALSE(moved.action);
    EXPECT_FALSE(moved.selectable);
    // A file that has left can't be selected, so there is no toggle to call. Undo is what remains.
    EXPECT_FALSE(moved.onToggle);
    ASSERT_TRUE(moved.hoverAction);
    EXPECT_EQ(moved.hoverAction->title, q("UNDO"));
    EXPECT_EQ(moved.hoverAction->accessibilityName, q("Undo move of field-recording.flac"));
    const BoardRow ready = list.items()->row(*list.rowOf(108));
    EXPECT_EQ(ready.actionName, q("Move to Phone"));
    ASSERT_TRUE(ready.onToggle && ready.onQuickLook);
    ready.onToggle();
    EXPECT_EQ(board.model().selection(), std::set<std::uint64_t>{108});
    ready.onQuickLook();
    // Quick Look also moves the focus to the file, so the keyboard goes on from the row that was
    // previewed.
    EXPECT_EQ(board.model().focused(), 108u);
    // The whole record is compared: the preview is there, and toggling the selection before it has
    // called nothing outside the model.
    EXPECT_EQ(board.kit.effects.calls,
              std::vector<std::string>{"preview " + board.model().departure(108)->facts.path});
    // The name of the action follows the file's state: one without a route asks for a folder, one
    // with a clash offers to keep both.
    EXPECT_EQ(list.items()->row(*list.rowOf(105)).actionName, q("Choose a folder"));
    EXPECT_EQ(list.items()->row(*list.rowOf(104)).actionName, q("Keep both"));

    // The row's menu is the file's tag menu.
    for (const std::uint64_t id : {101, 104, 106, 108}) {
        // The expected titles come from the tag menu itself, so the two menus must agree whatever
        // items a file's state brings.
        QStringList expected;
        for (const TagMenu::Item& item : TagMenu::items(*board.model().departure(id))) {
            expected << (item.act == TagMenu::Act::separator ? q("--") : item.title);
        }
        // Two empty lists would be equal too; this makes sure there was something to compare.
        EXPECT_FALSE(expected.isEmpty()) << id;
        EXPECT_EQ(menuTitles(list.items()->row(*list.rowOf(id))), expected) << id;
    }
}

// A status word the list has drawn turns over to the new word; a copy's bar slides to its new width.
TEST(DeparturesList, ChangedStatusTurnsOverAndProgressSlides) {
    for (const bool reduce : {false, true}) {
        BoardModel board;
        std::vector<Departure> files = test::sampleDepartures(board);
        board.setDepartures(files);
        DeparturesList list(board.model(), board.now(), pal);
        // Set before the first drawing and before the change, since the change is what starts the
        // movement.
        list.list()->setReduceMotion(reduce);
        list.resize(780, 900);
        list.show();
        list.list()->doItemsLayout();
        (void)list.grab(); // the rows on screen are drawn once
        // Noted before the update. The changes touch neither gate nor time, so the files keep
        // their rows.
        const int photo = *list.rowOf(108);
        const int video = *list.rowOf(106);
        for (Departure& d : files) {
            if (d.id() == 108) {
                d.failure = "The disk is full.";
            }
            if (d.id() == 106) {
                d.progress = 0.9;
            }
        }
        board.setDepartures(files);

        BoardList& view = *list.list();
        const BoardRow photoRow = list.items()->row(photo);
        const BoardRow videoRow = list.items()->row(video);
        if (reduce) {
            // With reduced motion the new word and the new width are simply there: no timer runs
            // and no flap is left to draw.
            EXPECT_FALSE(view.isAnimating());
            EXPECT_FALSE(view.rowState(photo, photoRow).flap);
            continue;
        }
        ASSERT_TRUE(view.isAnimating());
        const std::optional<RowPainter::Flap> flap = view.rowState(photo, photoRow).flap;
        ASSERT_TRUE(flap);
        // Eight cells, although READY has five letters and FAILED six: the turning word covers a
        // fixed number of places, not just its letters.
        EXPECT_EQ(flap->cells.size(), 8);
        const std::optional<double> bar = view.rowState(video, videoRow).shownProgress;
        ASSERT_TRUE(bar);
        // The bar is somewhere on its way from 0.42 to 0.9. Where exactly is left open, so the
        // check doesn't depend on the first frame.
        EXPECT_GE(*bar, 0.42);
        EXPECT_LE(*bar, 0.9);
        // Twelve steps at most, for the eight cells and a few more. The limit ends the loop even
        // if the animation does not, and the check after it then fails.
        for (int i = 0; i < 8 + 4 && view.isAnimating(); ++i) {
            view.step();
        }
        EXPECT_FALSE(view.rowState(photo, photoRow).flap);
    }
}

// The focused file's row comes into view with the least movement; a focus set before the list showed
// moves nothing.
TEST(DeparturesList, FocusBringsItsRowIntoView) {
    BoardModel board;
    std::vector<Departure> files;
    const Proposal docs = test::proposalTo("Documents", "pdfs");
    // The higher the id, the younger the file: 1 is 999 seconds old and 30 is 970. As the newest
    // come first, 30 is the top row and 1 the last.
    for (std::uint64_t id = 1; id <= 30; ++id) {
        files.push_back(test::waitingFile(id, "file" + std::to_string(id) + ".pdf", FileKind::document, 1000,
                                          board.ago(std::int64_t(1000 - id)), docs));
    }
    board.setDepartures(files);
    board.model().setFocused(1); // the oldest: the last row
    DeparturesList list(board.model(), board.now(), pal);
    BoardList& view = *list.list();
    list.resize(780, 300);
    list.show();
    view.doItemsLayout();
    QScrollBar& bar = *view.verticalScrollBar();
    // The focused file is far below the visible part, yet the list opens at its top.
    EXPECT_EQ(bar.value(), 0);

    board.model().setFocused(2);
    // Brings a running scroll to its end, so that the rectangles read next are the final ones.
    view.finishScrolling();
    const QRect second = view.itemRect(*list.rowOf(2));
    EXPECT_TRUE(view.viewport()->rect().contains(second));
    EXPECT_EQ(second.bottom(), view.viewport()->rect().bottom()); // least movement: flush at the bottom

    const int settled = bar.value();
    // File 3 stands right above file 2, which was just brought to the lower edge, so there is
    // nothing to scroll.
    board.model().setFocused(3); // already in view
    view.finishScrolling();
    EXPECT_EQ(bar.value(), settled);

    board.model().setFocused(30); // the newest, at the top
    view.finishScrolling();
    EXPECT_TRUE(view.viewport()->rect().contains(view.itemRect(*list.rowOf(30))));
    EXPECT_TRUE(list.items()->row(*list.rowOf(30)).focused);
}

TEST(DeparturesList, WelcomeSentenceFromTheWatchedFolders) {
    // Builds a fresh state with the given folders. One record in the history is enough to count as
    // learned, and that picks the shorter sentence instead of the introduction.
    auto state = [](std::vector<std::string> watched, std::vector<std::string> shotsOnly, bool learned) {
        LumaroState s = LumaroState::fresh(test::home);
        s.settings.watched = std::move(watched);
        s.settings.screenshotsOnly = std::move(shotsOnly);
        if (learned) {
            s.history.push_back(test::moved("a.pdf", Date{}));
        }
        return s;
    };
    // Comparing two spellings of a folder needs folders that exist. With these, "/Desktop/" and
    // "/./Desktop" turn out to be the same place.
    const test::ModelHome real; // folders that exist, for the canonical comparison
    const std::string downloads = test::home + "/Downloads";
    const std::string desktop = test::home + "/Desktop";
    // A folder that is watched for screenshots alone is described as "screenshots on your
    // Desktop"; the others go by their name. The first case has no history and therefore explains
    // how Lumaro learns.
    const struct {
        LumaroState state;
        const char* sentence;
    } cases[] = {
        {state({downloads, desktop}, {desktop}, false), "Lumaro is watching Downloads, and screenshots on "
                                                        "your Desktop. Move a file yourself once, and Lumaro "
                                                        "remembers where that kind of file goes."},
        {state({downloads, desktop}, {desktop}, true),
         "Nothing waiting. New files in Downloads, and screenshots on your Desktop will show up as tags."},
        {state({desktop}, {desktop}, true),
         "Nothing waiting. New files in screenshots on your Desktop will show up as tags."},
        // Spelled differently, the same folder: still screenshots only, named as watched.
        {state({downloads, real.path() + "/Desktop/"}, {real.path() + "/./Desktop"}, true),
         "Nothing waiting. New files in Downloads, and screenshots on your Desktop will show up as tags."},
        {state({downloads, desktop, test::home + "/Inbox"}, {}, true),
         "Nothing waiting. New files in Downloads and Desktop and Inbox will show up as tags."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DeparturesList::welcome(c.state), q(c.sentence));
    }
}

TEST(DeparturesList, EmptyShowsAllClearAndOffersTheOlderFiles) {
    BoardModel board;
    DeparturesList list(board.model(), board.now(), pal);
    EXPECT_TRUE(list.showsEmpty());
    EXPECT_EQ(list.empty()->title(), q("ALL CLEAR"));
    EXPECT_EQ(list.empty()->message(), DeparturesList::welcome(board.model().state()));
    // Without older files there is no button below the message.
    EXPECT_EQ(list.empty()->extra(), nullptr);

    // Puts the older file straight into the model. The list was built before this, so the button
    // appears through an update and not through a new list.
    test::AppModelTestAccess::setOlderWithIdeas(board.model(),
                                                {test::facts(test::home + "/Downloads/old.pdf", 5)});
    // The cast gives null for a missing widget and for one of another class, and the next line
    // stops the test in both cases.
    auto* review = qobject_cast<FooterButton*>(list.empty()->extra());
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->title(), q("Review 1 Older Files"));
    review->click();
    // Taking up the offer empties the set of older files, and with it the reason for the button,
    // which has to go as well.
    EXPECT_TRUE(board.model().olderWithIdeas().empty());
    EXPECT_EQ(list.empty()->extra(), nullptr);
}

// ---- History

TEST(DepartedList, EachKindOfHistoryEntry) {
    BoardModel board;
    // Each record starts out as an ordinary approved move made 30 seconds ago, and a case changes
    // just what it is about. Thirty seconds are still shown as "now".
    auto entry = [&](auto edit) {
        MoveRecord r = test::moved("report.pdf", board.ago(30));
        edit(r);
        return r;
    };
    // Where two marks meet, undone comes before trash, and trash before archive. A record whose
    // archived field is set to false reads like one where it was not set.
    const struct {
        const char* what;
        MoveRecord record;
        const char* status;
        QColor color;
        const char* sub;
        bool dimmed;
    } cases[] = {
        {"moved", entry([](MoveRecord&) {}), "MOVED", pal.done(), "You approved", false},
        {"automatic", entry([](MoveRecord& r) { r.automatic = true; }), "MOVED", pal.done(), "Automatic",
         false},
        {"trashed", entry([](MoveRecord& r) { r.toTrash = true; }), "TRASHED", pal.done(), "You approved",
         false},
        {"archived", entry([](MoveRecord& r) { r.archived = true; }), "ARCHIVED", pal.done(), "You approved",
         false},
        {"undone", entry([](MoveRecord& r) { r.undone = true; }), "RETURNED", pal.faint(), "You approved",
         true},
        {"undone trash move", entry([](MoveRecord& r) {
             r.undone = true;
             r.toTrash = true;
         }),
         "RETURNED", pal.faint(), "You approved", true},
        {"trash and archive", entry([](MoveRecord& r) {
             r.toTrash = true;
             r.archived = true;
         }),
         "TRASHED", pal.done(), "You approved", false},
        {"archived field false", entry([](MoveRecord& r) { r.archived = false; }), "MOVED", pal.done(),
         "You approved", false},
    };
    for (const auto& c : cases) {
        board.setHistory({c.record});
        DepartedList list(board.model(), board.now(), pal);
        const std::vector<BoardRow> rows = rowsOf(*list.items());
        ASSERT_EQ(rows.size(), 1u) << c.what;
        EXPECT_EQ(rows[0].status, q(c.status)) << c.what;
        EXPECT_EQ(rows[0].statusColor, c.color) << c.what;
        EXPECT_EQ(rows[0].sub, q(c.sub)) << c.what;
        EXPECT_EQ(rows[0].dimmed, c.dimmed) << c.what;
        EXPECT_EQ(rows[0].time, q("now")) << c.what;
        // History rows can't be selected, clicked or focused; what can be done with them is in the
        // menu and the hover button.
        EXPECT_FALSE(rows[0].selectable || rows[0].action || rows[0].focused) << c.what;
    }
}

TEST(DepartedList, ShowAndOpenFollowTheFile) {
    BoardModel board;
    MoveRecord done = test::moved("a.pdf", board.ago(60));
    MoveRecord back = test::moved("b.pdf", board.ago(30));
    // An undone move has its file back at the old place, which decides the path that "Show in
    // Folder" uses below.
    back.undone = true;
    board.setHistory({done, back});
    DepartedList list(board.model(), board.now(), pal);
    const std::vector<BoardRow> rows = rowsOf(*list.items()); // newest first: b, then a
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(menuTitles(rows[0]), (QStringList{q("Show in Folder"), q("Open")}));
    EXPECT_FALSE(rows[0].hoverAction) << "an undone move is not undone again";
    EXPECT_EQ(menuTitles(rows[1]), (QStringList{q("Undo Move"), q("Show in Folder"), q("Open")}));
    ASSERT_TRUE(rows[1].hoverAction);
    EXPECT_EQ(rows[1].hoverAction->title, q("UNDO"));
    EXPECT_EQ(rows[1].hoverAction->accessibilityName, q("Undo move of a.pdf"));
    // The undone file is shown where it came from, the other where it went. Both menu items must
    // pick the path by the record's state.
    trigger(rows[0], q("Show in Folder"));
    trigger(rows[1], q("Show in Folder"));
    trigger(rows[1], q("Open"));
    EXPECT_EQ(board.kit.effects.calls,
              (std::vector<std::string>{"reveal " + back.from, "reveal " + done.to, "open " + done.to}));
    // The sample file is not on disk: the undo is tried and says why it cannot be done.
    trigger(rows[1], q("Undo Move"));
    // The expected text is taken from the error itself, so the test checks which error was
    // reported and not its wording.
    EXPECT_EQ(board.model().notice(), MoveError::nothingToUndo(done.to).sentence());
}

TEST(DepartedList, EmptyStatesAndSearch) {
    BoardModel board;
    // This one list stays in use to the end of the test, so each answer below shows that it
    // follows the search and the history as they change.
    DepartedList list(board.model(), board.now(), pal);
    EXPECT_TRUE(list.showsEmpty());
    EXPECT_EQ(list.empty()->title(), q("NOTHING MOVED YET"));

    // Spaces alone search nothing out of an empty history, and say so in the words typed.
    board.model().setSearch("  ");
    EXPECT_EQ(list.empty()->title(), q("NO MATCH"));
    EXPECT_EQ(list.empty()->message(),
              q("Nothing moved matches “  ”. Lumaro also searches the text inside screenshots."));

    board.setHistory(test::sampleHistory(board));
    EXPECT_FALSE(list.showsEmpty());
    // Two spaces are still in the search field, and yet they filter nothing out once there is a
    // history.
    EXPECT_EQ(rowsOf(*list.items()).size(), board.model().history().size());

    // The words are found in the text of a file and not in its name. The second line then shows an
    // excerpt around the match, and the ellipsis says that text was cut off before it.
    board.model().setSearch("Parcels LX");
    std::vector<BoardRow> rows = rowsOf(*list.items());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(rows[0].sub.startsWith(q("…"))) << rows[0].sub.toStdString();
    EXPECT_TRUE(rows[0].sub.contains(q("parcels.test"))) << rows[0].sub.toStdString();

    board.model().setSearch("zebra");
    EXPECT_TRUE(list.showsEmpty());
    EXPECT_EQ(list.empty()->message(),
              q("Nothing moved matches “zebra”. Lumaro also searches the text inside screenshots."));
}

// What a screen reader finds under a list: each row's name and role, then its controls' roles and
// names, and the row's own actions.
QStringList spoken(QWidget& holder) {
    auto* list = holder.findChild<BoardList*>();
    QStringList out;
    if (!list) return out;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(list);
    // Without a list or its interface the result is empty, and the callers' checks on the number
    // of rows then fail.
    if (!iface) return out;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* row = iface->child(i);
        // Takes the child's index as the row number in the model, which holds as long as the list
        // has one accessible child for each row, headers and spacers included.
        if (!row || list->boardModel()->kind(i) != BoardListModel::Kind::row) continue;
        QString line = row->text(QAccessible::Name);
        if (auto* actions = row->actionInterface()) line += QStringLiteral(" {") + actions->actionNames().join(u',') + u'}';
        for (int j = 0; j < row->childCount(); ++j) {
            QAccessibleInterface* part = row->child(j);
            // Writes a control as its role's number and its name in brackets, for example "[role
            // Cancel copy b.mov]", which the test then searches for.
            line += QStringLiteral(" [") + QString::number(int(part->role())) + u' ' + part->text(QAccessible::Name);
            if (part->state().checkable) line += part->state().checked ? QStringLiteral(" checked") : QStringLiteral(" unchecked");
            line += u']';
            // A control must lead back to its row, or a screen reader could enter it but not find
            // the way out.
            EXPECT_EQ(part->parent(), row);
        }
        out << line;
    }
    return out;
}

TEST(BoardLists, ScreenReadersReachEachRowsControls) {
    BoardModel board;
    const Date at = board.ago(60);
    Departure ready = test::waitingFile(1, "a.pdf", FileKind::document, 1000, at, test::proposalTo("Documents/Tax", "tax"));
    Departure copying = test::waitingFile(2, "b.mov", FileKind::video, 1000, at, test::proposalTo("Videos", "films"));
    copying.status = Departure::Status::moving;
    copying.progress = 0.5;
    board.setDepartures({ready, copying});
    // With the file selected, its check box has to be checked and to offer the opposite,
    // "Deselect".
    board.model().setSelection({1});
    DeparturesList departures(board.model(), board.now(), pal);
    const QStringList rows = spoken(departures);
    const QString check = QString::number(int(QAccessible::CheckBox));
    const QString button = QString::number(int(QAccessible::Button));
    ASSERT_EQ(rows.size(), 2) << rows.join(u'\n').toStdString();
    // Found by name, because both files have the same time and their order is not what is tested.
    // Without a match value(0) gives an empty string, so the checks below fail with a plain
    // message.
    const QString readyRow = rows.filter(q("a.pdf, ")).value(0);
    const QString copyingRow = rows.filter(q("b.mov, ")).value(0);
    EXPECT_TRUE(readyRow.startsWith(q("a.pdf, Tax, ready {Press,Quick Look}"))) << readyRow.toStdString();
    EXPECT_TRUE(readyRow.contains(q("[") + check + q(" Deselect a.pdf checked]"))) << readyRow.toStdString();
    EXPECT_TRUE(copyingRow.contains(q("[") + button + q(" Cancel copy b.mov]"))) << copyingRow.toStdString();

    board.setRoutes({test::makeRoute(Matcher::ext("pdf"), Target::folder(test::home + "/Documents"),
                                     RouteMode::ask, 3, 0, false)});
    RoutesList routes(board.model(), pal);
    const QStringList routeRows = spoken(routes);
    ASSERT_FALSE(routeRows.empty());
    // The control in a route's row opens the mode menu, so its role must be a button with a menu
    // and not a plain button.
    EXPECT_TRUE(routeRows.front().contains(q("[") + QString::number(int(QAccessible::ButtonMenu)) + u' '))
        << routeRows.front().toStdString();
}

// ---- Routes

TEST(RoutesList, LearnedFirstThenMostUsedStableOnTies) {
    auto route = [](std::int64_t uses, bool builtIn, const char* ext) {
        return test::makeRoute(Matcher::ext(ext), Target::folder("/home/you/Documents"), RouteMode::ask, uses,
                               0, builtIn);
    };
    // The built-in route goes last in spite of its 40 uses. Among the learned ones 7 comes before
    // 3, and "b" and "d", with 3 each, keep the order they were given in.
    const std::vector<Route> sorted = RoutesList::sorted(
        {route(40, true, "a"), route(3, false, "b"), route(7, false, "c"), route(3, false, "d")});
    std::vector<std::string> order;
    for (const Route& r : sorted) {
        order.push_back(r.matcher.text());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"c", "b", "d", "a"}));
}

TEST(RoutesList, EachModeAndGate) {
    BoardModel board;
    // Built-in routes get the screenshot matcher and learned ones a host, so the flag also decides
    // the name in the row.
    auto route = [](Target target, RouteMode mode, std::int64_t uses, std::int64_t corrections,
                    bool builtIn) {
        return test::makeRoute(builtIn ? Matcher::screenshot() : Matcher::host("billing.example"),
                               std::move(target), mode, uses, corrections, builtIn);
    };
    const std::string home = test::home;
    // The second line depends on the route's record. Five uses without a correction read "Ready
    // for AUTO", learned or built in, while two uses still read "Built in". A route corrected
    // twice says so. Seven uses don't make the trash route ready, since that one is not offered
    // automatic running.
    const struct {
        Route route;
        const char* mode;
        QColor color;
        const char* gateLine;
        const char* sub;
        const char* used;
        bool dimmed;
    } cases[] = {
        {route(Target::folder(home + "/Documents/Finance"), RouteMode::ask, 5, 0, false), "ASK", pal.text(),
         "Documents › Finance", "Ready for AUTO", "5×", false},
        {route(Target::monthly(home + "/Pictures/Screenshots"), RouteMode::ask, 5, 0, true), "ASK",
         pal.text(), "Pictures › Screenshots › Month", "Ready for AUTO", "5×", false},
        {route(Target::monthly(home + "/Pictures/Screenshots"), RouteMode::ask, 2, 0, true), "ASK",
         pal.text(), "Pictures › Screenshots › Month", "Built in", "2×", false},
        {route(Target::folder(home + "/Music"), RouteMode::automatic, 9, 0, false), "AUTO", pal.amber(),
         "Music", "Learned", "9×", false},
        {route(Target::folder(home + "/Music"), RouteMode::off, 1, 2, false), "OFF", pal.faint(), "Music",
         "Corrected 2×", "1×", true},
        {route(Target::sequence({home + "/Pictures/Trips", "Trip ", "", std::string("Photos/Raw")}),
               RouteMode::ask, 0, 0, false),
         "ASK", pal.text(), "Pictures › Trips › Trip N › Photos › Raw", "Learned", "0×", false},
        {route(Target::trash(), RouteMode::ask, 7, 0, false), "ASK", pal.text(), "Trash", "Learned", "7×",
         false},
    };
    for (const auto& c : cases) {
        board.setRoutes({c.route});
        RoutesList list(board.model(), pal);
        const std::vector<BoardRow> rows = rowsOf(*list.items());
        ASSERT_EQ(rows.size(), 1u) << c.gateLine;
        const BoardRow& row = rows[0];
        EXPECT_EQ(row.status, q(c.mode)) << c.gateLine;
        EXPECT_EQ(row.statusColor, c.color) << c.gateLine;
        EXPECT_EQ(row.gateSub, q(c.gateLine));
        EXPECT_EQ(row.sub, q(c.sub)) << c.gateLine;
        EXPECT_EQ(row.time, q(c.used)) << c.gateLine;
        EXPECT_EQ(row.dimmed, c.dimmed) << c.gateLine;
        EXPECT_EQ(row.name, QString::fromStdString(c.route.matchLabel()));
        // The mode word is a control with a menu. Its name holds the route's label, so that it can
        // be told from those in other rows.
        ASSERT_TRUE(row.statusControl) << c.gateLine;
        EXPECT_EQ(row.statusControl->accessibilityName, q("Mode for ") + row.name);
        EXPECT_FALSE(row.selectable || row.action || row.hoverAction) << c.gateLine;
        // The explanation closes the list, after a spacer and the route.
        EXPECT_EQ(list.items()->kind(list.items()->rowCount() - 1), BoardListModel::Kind::note);
    }
}

TEST(RoutesList, ContextMenuChangesGateOrForgetsLearnedRoutes) {
    BoardModel board;
    const std::string home = test::home;
    // Four routes for the four combinations: built in or learned, to the trash or to a folder. A
    // folder gate can be changed and a learned route can be forgotten, so the built-in trash route
    // is left without a menu.
    const Route builtInTrash =
        test::makeRoute(Matcher::duplicate(), Target::trash(), RouteMode::ask, 0, 0, true);
    const Route builtInShots = test::makeRoute(
        Matcher::screenshot(), Target::monthly(home + "/Pictures/Screenshots"), RouteMode::ask, 0, 0, true);
    const Route learnedTrash =
        test::makeRoute(Matcher::host("fonts.test"), Target::trash(), RouteMode::ask, 3);
    const Route learnedFolder =
        test::makeRoute(Matcher::ext("pdf"), Target::folder(home + "/Documents"), RouteMode::ask, 4);
    board.setRoutes({builtInTrash, builtInShots, learnedTrash, learnedFolder});
    RoutesList list(board.model(), pal);
    // Keyed by the label, so the checks don't rest on the order the list sorts its routes into.
    // The four labels have to differ.
    std::map<std::string, BoardRow> rows;
    for (const BoardRow& row : rowsOf(*list.items())) {
        rows[row.name.toStdString()] = row;
    }
    EXPECT_EQ(menuTitles(rows.at(builtInTrash.matchLabel())), QStringList{});
    EXPECT_EQ(menuTitles(rows.at(builtInShots.matchLabel())), QStringList{q("Change Gate…")});
    EXPECT_EQ(menuTitles(rows.at(learnedTrash.matchLabel())), (QStringList{q("--"), q("Forget Route")}));
    EXPECT_EQ(menuTitles(rows.at(learnedFolder.matchLabel())),
              (QStringList{q("Change Gate…"), q("--"), q("Forget Route")}));

    // The row is a copy taken earlier, but its menu still acts on the model, and the list already
    // on the board drops the row by itself.
    trigger(rows.at(learnedFolder.matchLabel()), q("Forget Route"));
    EXPECT_EQ(board.model().routes().size(), 3u);
    EXPECT_EQ(rowsOf(*list.items()).size(), 3u);
}

TEST(RoutesList, ChoosingOffInTheModeMenuDimsTheRoute) {
    BoardModel board;
    const Route route = test::makeRoute(Matcher::ext("pdf"), Target::folder(test::home + "/Documents"));
    board.setRoutes({route});
    RoutesList list(board.model(), pal);
    BoardRow row = rowsOf(*list.items()).at(0);
    ASSERT_TRUE(row.statusControl && row.statusControl->menu);
    QMenu menu;
    row.statusControl->menu(menu);
    QStringList titles;
    for (QAction* action : menu.actions()) {
        titles << action->text();
        // Just the current mode has a tick, and this route is still on asking.
        EXPECT_EQ(action->isChecked(), action->text() == q("Ask Every Time"));
    }
    EXPECT_EQ(titles, (QStringList{q("Ask Every Time"), q("Run Automatically"), q("Off")}));
    // The third item is "Off", as the titles compared above show.
    menu.actions().at(2)->trigger();

    EXPECT_EQ(board.model().routes().at(0).mode, RouteMode::off);
    // Row 1 is the route, below the spacer in row 0. The description is read from the model, so a
    // screen reader gets the new mode too.
    EXPECT_EQ(list.items()->data(list.items()->index(1), Qt::AccessibleDescriptionRole).toString(),
              q("Mode for .pdf files: Off"));
    // The earlier copy still has the old mode, so the row is fetched again.
    row = rowsOf(*list.items()).at(0);
    EXPECT_TRUE(row.dimmed);
    EXPECT_EQ(row.status, q("OFF"));
    EXPECT_EQ(row.gate, q("Documents"));
}

TEST(ModeMenu, RoutesToTheTrashAreNeverOfferedAutomatic) {
    const Route toTrash = test::makeRoute(Matcher::host("fonts.test"), Target::trash());
    const Route toFolder = test::makeRoute(Matcher::kind(FileKind::audio), Target::folder("/home/you/Music"));
    auto titles = [](const Route& r) {
        QStringList list;
        for (const ModeMenu::Choice& c : ModeMenu::choices(r)) {
            list << c.title;
        }
        return list;
    };
    // A route that could run by itself must not throw files away, so for the trash the choice is
    // left out altogether and not just disabled.
    EXPECT_EQ(titles(toTrash), (QStringList{q("Ask Every Time"), q("Off")}));
    EXPECT_EQ(titles(toFolder), (QStringList{q("Ask Every Time"), q("Run Automatically"), q("Off")}));
}

// ---- Kit

TEST(SearchField, ReportsEveryKeystrokeAndStaysItsSize) {
    SearchField field(pal);
    QStringList edits;
    QObject::connect(&field, &SearchField::edited, [&](const QString& text) { edits << text; });
    EXPECT_EQ(field.editor()->placeholderText(), q("Search files and screenshot text"));
    EXPECT_EQ(field.editor()->accessibleName(), q("Search moved files"));
    for (const char* key : {"p", "d"}) {
        // The key code is 0 and the text alone carries the letter, which is what the line editor
        // inserts.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, q(key));
        QApplication::sendEvent(field.editor(), &press);
    }
    // Return leaves the text as it is, so it must not be reported as another edit.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field.editor(), &enter);
    EXPECT_EQ(edits, (QStringList{q("p"), q("pd")}));
    field.setText(q("a much longer search text than the field could ever show at once"));
    EXPECT_EQ(edits.size(), 2); // set by its owner: not an edit
    // The long text must not stretch the field, or the header around it would shift while someone
    // types.
    EXPECT_EQ(field.size(), QSize(300, 30));
    field.setStatic(true);
    // Asked relative to the field, because the field is never shown here and a plain isVisible
    // would be false in either state.
    EXPECT_FALSE(field.editor()->isVisibleTo(&field));
}

TEST(GroupHeader, TitleAndReasonSitAtTheLeadingSide) {
    // Painted into an image: only where ink lands is checked, at the leading side in both cases.
    for (const bool withReason : {false, true}) {
        // As wide as a list, so that a text placed in the middle or at the right would go beyond
        // the limits checked below.
        QImage image(780, int(GroupHeader::height()), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        GroupHeader::paint(painter, QRectF(image.rect()), q("Invoices"),
                           withReason ? std::optional(q("from billing.example")) : std::nullopt, pal);
        // Painting has to be finished before the pixels are read.
        painter.end();
        int rightmost = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // What is no longer black counts as ink; the column furthest to the right is kept.
                if (image.pixel(x, y) != QColor(Qt::black).rgb()) {
                    rightmost = std::max(rightmost, x);
                }
            }
        }
        // More than 22 proves that something was drawn at all. The upper limits leave room for the
        // title alone, or for the title and the reason, on the left of the 780 points.
        EXPECT_GT(rightmost, 22) << withReason;
        EXPECT_LT(rightmost, withReason ? 400 : 120) << withReason;
    }
}

// ---- Shown text

TEST(DepartedList, NamesAreShownAsWrittenNeverReordered) {
    BoardModel board;
    // U+202E turns the direction of the text after it, so "fdp.exe" would be read as "exe.pdf" and
    // the program would pass for a document.
    board.setHistory({test::moved("<b>cv</b>\u202Efdp.exe", board.ago(5))});
    DepartedList list(board.model(), board.now(), pal);
    const BoardRow row = rowsOf(*list.items()).at(0);
    // The control character becomes a visible replacement sign and the letters keep their order.
    // The tags stay in the name as plain characters and are not taken for formatting.
    EXPECT_EQ(row.name, q("<b>cv</b>\uFFFDfdp.exe"));
}

} // namespace
} // namespace lumaro
