/*
 * Paints board widgets at twice their size into PNG files below LUMARO_SNAPSHOT_DIR, once per
 * colour scheme. The list tests set up a BoardModel, build a list widget on it and, apart from the
 * scrolling one, hand it to snapshot(), which sizes, paints and saves it. Tests that need a fixed
 * height or several widgets in one picture paint their own image instead. What can fail here is
 * the setup, the saving or a height that is far too small, not the look of the picture.
 */
#include "BoardSamples.h"
#include "LumaroUI/Board/BoardList.h"
#include "LumaroUI/Board/DepartedList.h"
#include "LumaroUI/Board/DeparturesList.h"
#include "LumaroUI/Board/RoutesList.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <gtest/gtest.h>

// The three lists filled with a week of sample files, in both schemes, written into the build tree for a
// person to look at; never compared pixel by pixel (fonts differ between machines).
namespace lumaro {
namespace {

// Image pixels per widget point: a list 780 points wide becomes a picture 1560 pixels wide.
constexpr double ratio = 2;

// The name becomes part of each file name, so two schemes with the same name would overwrite each
// other's pictures. The palette is only pointed at, not owned.
struct Scheme {
    const char* name;
    const Palette* pal;
};
const Scheme schemes[] = {{"dark", &Palette::dark}, {"light", &Palette::light}};

// Lays out and resizes twice, because the height hint may change once the rows have been laid out
// at a width of 780; the second round takes the hint again after the first resize has been
// handled. A failed ASSERT leaves only this helper, so the calling test goes on with its next
// picture.
void snapshot(QWidget& widget, BoardList& list, const Palette& pal, const QString& name) {
    widget.show();
    list.doItemsLayout();
    widget.resize(780, widget.sizeHint().height());
    QApplication::processEvents();
    list.doItemsLayout();
    widget.resize(780, widget.sizeHint().height());
    QApplication::processEvents();

    // The image is sized in pixels, but with the device pixel ratio set the painter works in
    // widget points, so the drawing code needs no scaling of its own.
    QImage image(QSize(int(widget.width() * ratio), int(widget.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    // A new QImage holds undefined pixels, and rendering with DrawChildren alone leaves out the
    // widget's own window background, so the surface colour has to be laid down first.
    image.fill(pal.surface());
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    // The painter has to let go of the image before it is saved.
    painter.end();

    const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/board");
    QDir().mkpath(folder);
    const QString path = folder + u'/' + name + QStringLiteral(".png");
    ASSERT_TRUE(image.save(path)) << path.toStdString();
    // Measured in widget points, not pixels; a list whose rows were never laid out would tend to
    // fall below this.
    EXPECT_GT(widget.height(), 60) << name.toStdString();
}

TEST(BoardSnapshots, WaitingFiles) {
    for (const Scheme& scheme : schemes) {
        test::BoardModel board;
        board.setDepartures(test::sampleDepartures(board));
        board.model().setSelection({107, 108});
        board.model().setFocused(102);
        DeparturesList list(board.model(), board.now(), *scheme.pal);
        list.setStatic(true);
        // The pointer over the copy in flight, which offers to cancel it.
        const std::optional<int> row = list.rowOf(106);
        // Stops before the row is used: reading an empty optional would be undefined.
        ASSERT_TRUE(row);
        // The rows need their places before itemRect can give the point to hover over.
        list.list()->doItemsLayout();
        list.list()->hoverAt(list.list()->itemRect(*row).center());
        snapshot(list, *list.list(), *scheme.pal,
                 QStringLiteral("waiting-") + QString::fromLatin1(scheme.name));
    }
}

// Each departed file is tied to its history record by recordID, so the id has to be copied from
// the very record that went into setHistory. The file times lie before the record times, 300
// against 120 and 200 against 60, so each file is there before it moves.
TEST(BoardSnapshots, MovedFilesSayWhereTheyWent) {
    for (const Scheme& scheme : schemes) {
        test::BoardModel board;
        // A file without a route, moved to a folder chosen for it; another archived from the board.
        MoveRecord chosen = test::moved("mystery.bin", board.ago(120));
        chosen.gate = "Firmware";
        chosen.pathLabel = "Documents › Devices › Firmware";
        MoveRecord archived = test::moved("old-drafts.zip", board.ago(60));
        archived.gate = "Archive";
        archived.pathLabel = "Archive › 2026-12";
        archived.archived = true;
        board.setHistory({chosen, archived});
        Departure unsorted =
            test::waitingFile(1, "mystery.bin", FileKind::other, 4'096, board.ago(300), std::nullopt);
        unsorted.status = Departure::Status::departed;
        unsorted.recordID = chosen.id;
        // The proposal names Documents/Drafts while the record names the archive, so the picture
        // shows which of the two the row goes by.
        Departure drafts = test::waitingFile(2, "old-drafts.zip", FileKind::archive, 2'000'000, board.ago(200),
                                             test::proposalTo("Documents/Drafts", "zips go here"));
        drafts.status = Departure::Status::departed;
        drafts.archived = true;
        drafts.recordID = archived.id;
        board.setDepartures({unsorted, drafts});
        DeparturesList list(board.model(), board.now(), *scheme.pal);
        list.setStatic(true);
        list.list()->doItemsLayout();
        snapshot(list, *list.list(), *scheme.pal, QStringLiteral("moved-") + QString::fromLatin1(scheme.name));
    }
}

TEST(BoardSnapshots, WaitingFilesAllClear) {
    for (const Scheme& scheme : schemes) {
        test::BoardModel board;
        DeparturesList list(board.model(), board.now(), *scheme.pal);
        // A resize can't go below the minimum height, so snapshot() leaves the empty list at least
        // 260 points high and there is room for what it shows without rows.
        list.setMinimumHeight(260);
        snapshot(list, *list.list(), *scheme.pal,
                 QStringLiteral("waiting-empty-") + QString::fromLatin1(scheme.name));
    }
}

// One list serves for three pictures. Only the model's search changes in between, and snapshot()
// runs the pending events before it paints.
TEST(BoardSnapshots, History) {
    for (const Scheme& scheme : schemes) {
        test::BoardModel board;
        board.setHistory(test::sampleHistory(board));
        DepartedList list(board.model(), board.now(), *scheme.pal);
        list.setStatic(true);
        snapshot(list, *list.list(), *scheme.pal,
                 QStringLiteral("history-") + QString::fromLatin1(scheme.name));

        // A search that finds a screenshot by the text inside it, then one that finds nothing.
        board.model().setSearch("parcels");
        snapshot(list, *list.list(), *scheme.pal,
                 QStringLiteral("history-search-") + QString::fromLatin1(scheme.name));
        board.model().setSearch("boarding pass for the ferry to the islands");
        list.setMinimumHeight(260);
        snapshot(list, *list.list(), *scheme.pal,
                 QStringLiteral("history-no-match-") + QString::fromLatin1(scheme.name));
    }
}

// More rows than the board's height: the scroll bar shows, and the column labels keep clear of it.
TEST(BoardSnapshots, ColumnLabelsBesideTheScrollBar) {
    // Doesn't use snapshot(), which would stretch the list to its full height and leave nothing to
    // scroll. The height stays at 300 instead, with 30 rows added to the samples, from id 300,
    // scan-0.pdf, to id 329, scan-29.pdf.
    for (const Scheme& scheme : schemes) {
        test::BoardModel board;
        std::vector<Departure> waiting = test::sampleDepartures(board);
        for (int i = 0; i < 30; ++i)
            waiting.push_back(test::waitingFile(std::uint64_t(300 + i), "scan-" + std::to_string(i) + ".pdf",
                                                FileKind::document, 1000, board.ago(60 + i),
                                                test::proposalTo("Documents", "Scans")));
        board.setDepartures(waiting);
        DeparturesList list(board.model(), board.now(), *scheme.pal);
        list.resize(780, 300);
        list.show();
        QApplication::processEvents();
        // Visibility is only true for a widget that is on show and laid out, hence show() and the
        // event run before it. Without the bar the picture would prove nothing, so the test ends
        // here.
        ASSERT_TRUE(list.list()->verticalScrollBar()->isVisible());
        QImage image(QSize(int(list.width() * ratio), int(list.height() * ratio)),
                     QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(scheme.pal->surface());
        QPainter painter(&image);
        list.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/board");
        QDir().mkpath(folder);
        ASSERT_TRUE(image.save(folder + QStringLiteral("/scrolling-") + QString::fromLatin1(scheme.name) +
                               QStringLiteral(".png")));
    }
}

TEST(BoardSnapshots, Routes) {
    for (const Scheme& scheme : schemes) {
        test::BoardModel board;
        board.setRoutes(test::sampleRoutes(board));
        RoutesList list(board.model(), *scheme.pal);
        list.setStatic(true);
        snapshot(list, *list.list(), *scheme.pal,
                 QStringLiteral("routes-") + QString::fromLatin1(scheme.name));
    }
}

// Paints four widgets into one picture of 340 by 140 points, the search fields one above the other
// and the buttons side by side below them.
TEST(BoardSnapshots, SearchFieldAndPrimaryButton) {
    for (const Scheme& scheme : schemes) {
        SearchField empty(*scheme.pal);
        SearchField typed(*scheme.pal);
        typed.setText(QStringLiteral("invoice 4471"));
        PrimaryButton withReturn(QStringLiteral("Move 3 Files"), *scheme.pal, true, [] {});
        PrimaryButton plain(QStringLiteral("Start Watching"), *scheme.pal, false, [] {});
        // The buttons are in no layout and never shown, so nothing else would give them their size
        // before they are rendered.
        withReturn.resize(withReturn.sizeHint());
        plain.resize(plain.sizeHint());
        QImage image(QSize(int(340 * ratio), int(140 * ratio)), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(scheme.pal->surface());
        QPainter painter(&image);
        empty.render(&painter, QPoint(20, 10), QRegion(), QWidget::DrawChildren);
        typed.render(&painter, QPoint(20, 50), QRegion(), QWidget::DrawChildren);
        withReturn.render(&painter, QPoint(20, 95), QRegion(), QWidget::DrawChildren);
        plain.render(&painter, QPoint(180, 95), QRegion(), QWidget::DrawChildren);
        painter.end();
        const QString folder = QStringLiteral(LUMARO_SNAPSHOT_DIR) + QStringLiteral("/board");
        QDir().mkpath(folder);
        ASSERT_TRUE(image.save(folder + QStringLiteral("/search-") + QString::fromLatin1(scheme.name) +
                               QStringLiteral(".png")));
    }
}

} // namespace
} // namespace lumaro
