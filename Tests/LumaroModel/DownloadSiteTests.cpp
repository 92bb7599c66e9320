/*
 * Tests how a waiting download gets its site from the browser's own records after it has arrived.
 * An arriving file first gets a proposal without a site; looks at the records then run as queued
 * work, and one that finds the download has the proposal worked out again. The fixture sets up a
 * route for the site beside the one for PDFs, so the route chosen shows whether the site was
 * known. What matters in each test is the order of arrival, record, clock and drain().
 */
#include "LumaroUI/Model/AppModel.h"
#include "Support/BrowserRecords.h"
#include "Support/ModelKit/RoadFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace lumaro {
namespace {

using namespace std::chrono_literals;
using test::AppModelTestAccess;

// A waiting file carries no word of its site; the browser that downloaded it keeps one in its own
// records, written at the end of the download or later.
class DownloadSite : public test::RoadFixture {
protected:
    // The route starts as one for a file extension and then gets a host matcher instead. It names
    // the bare domain, while the recorded download comes from subdomains of it. The profile path
    // is ready here because member initializers run before the constructor's body.
    DownloadSite() {
        shop = kit.home / "Documents/Shop";
        std::filesystem::create_directories(shop);
        Route route = test::extRoute("unused", shop);
        route.matcher = Matcher::host("example.com");
        shopRoute = route.id;
        AppModelTestAccess::editState(*model, [&](LumaroState& s) { s.routes.push_back(route); });
        // The browser has a history already, without this download.
        test::recordChromiumDownload(profile, kit.home / "Downloads/earlier.zip",
                                     "https://other.example.org/e.zip", "", "", seconds() - 100,
                                     seconds() - 90);
    }

    // Follows the virtual clock, so recorded download times agree with the time at which the model
    // sees the file arrive.
    [[nodiscard]] std::int64_t seconds() const { return secondsSince1970(kit.time.now()); }
    // Writes a download that began three seconds ago and ends now. Of the two shop pages given,
    // the more specific one is expected among the file's sources, beside the download address.
    void recordInvoice() const {
        test::recordChromiumDownload(profile, kit.home / "Downloads/invoice.pdf",
                                     "https://cdn.example.com/i.pdf", "https://shop.example.com/orders",
                                     "https://shop.example.com/orders/7", seconds() - 3, seconds());
    }
    // Lets the next look happen and its answer come back.
    void look(Duration wait) {
        // The order matters: passing time makes the next look due and queues it, and drain() then
        // runs it.
        kit.time.advance(wait);
        kit.executor.drain();
    }

    std::string shop;
    Uuid shopRoute;
    std::string profile = kit.home / ".config/chromium/Default";
    const std::vector<std::string> sources{"https://cdn.example.com/i.pdf",
                                           "https://shop.example.com/orders/7"};
};

TEST_F(DownloadSite, ASiteRecordedAfterArrivalWorksTheProposalOutAgain) {
    const std::uint64_t id = arrive("invoice.pdf");
    // Runs the first look while the browser has no record of the invoice, so the PDF route's
    // proposal stands.
    kit.executor.drain();
    ASSERT_TRUE(model->departure(id));
    EXPECT_EQ(model->departure(id)->proposal->routeID, pdfRoute) << "no site known yet";
    EXPECT_TRUE(kit.log.contains("arrive invoice.pdf kind=document host=- → "));

    recordInvoice();
    look(2s);
    const Departure* waiting = model->departure(id);
    ASSERT_TRUE(waiting);
    EXPECT_EQ(waiting->facts.whereFrom, sources);
    ASSERT_TRUE(waiting->proposal);
    EXPECT_EQ(waiting->proposal->routeID, shopRoute);
    EXPECT_EQ(waiting->status, Departure::Status::boarding);
    EXPECT_TRUE(kit.log.contains("site invoice.pdf host=example.com → "));
    EXPECT_EQ(model->tagIDs(), std::vector<std::uint64_t>{id}) << "its tag stays, showing the new proposal";
    // What is learned from a move by hand sees the site too.
    EXPECT_EQ(AppModelTestAccess::known(*model).find(id)->second.whereFrom, sources);
}

// The record is written after the arrival but before the queued look runs, so the very first look
// finds it. The route is automatic, so the file moves without anyone confirming it.
TEST_F(DownloadSite, AnAutomaticRouteOfTheSiteFoundLaterMovesTheFile) {
    model->setMode(shopRoute, RouteMode::automatic);
    const std::uint64_t id = arrive("invoice.pdf", "%PDF-1.4 the whole invoice");
    recordInvoice();
    kit.executor.drain();
    const Departure* moved = model->departure(id);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->status, Departure::Status::departed);
    EXPECT_TRUE(moved->automatic);
    EXPECT_EQ(test::readFile(shop + "/invoice.pdf"), "%PDF-1.4 the whole invoice");
}

TEST_F(DownloadSite, LooksForAWhileThenStopsAndNeverForAFileAlreadyDecidedOn) {
    const std::uint64_t id = arrive("invoice.pdf");
    // Twelve looks of ten seconds let two minutes pass without a record. After that nothing may be
    // queued, and a record written later must go unnoticed.
    for (int i = 0; i < 12; ++i)
        look(10s);
    EXPECT_EQ(kit.executor.waiting(), 0u);
    recordInvoice();
    look(60s);
    EXPECT_TRUE(model->departure(id)->facts.whereFrom.empty()) << "the looks are over";
    EXPECT_FALSE(kit.log.contains("site invoice.pdf"));

    // Moved before the browser wrote its record: nothing more is looked for.
    const std::uint64_t moved = arrive("receipt.pdf");
    // Uses up the first look before the move, so what remains to be tested is the look that would
    // have come later.
    kit.executor.drain();
    model->move(moved);
    ASSERT_EQ(model->departure(moved)->status, Departure::Status::departed);
    test::recordChromiumDownload(profile, kit.home / "Downloads/receipt.pdf", "https://cdn.example.com/r.pdf",
                                 "", "", seconds(), seconds());
    // Two seconds are enough for a file still waiting, as the first test shows, so finding nothing
    // here is due to the move.
    look(2s);
    EXPECT_EQ(kit.executor.waiting(), 0u);
    EXPECT_FALSE(kit.log.contains("site receipt.pdf"));
}

} // namespace
} // namespace lumaro
