/*
 * Checks how TagContent turns a Departure into what a tag says: its action word and tone, button
 * label, destination line, spoken summary, tooltip and lifetime. No widget, model or clock takes
 * part; a test builds a Departure with the helpers, changes a few fields and compares the result.
 * The cases also pin down which field wins when several are set: a clash goes before a plain
 * failure, and a failure goes before the proposal's reason. Strings are compared in full almost
 * throughout, so a change of wording has to be made here as well.
 */
#include "LumaroUI/Tags/TagContent.h"
#include "TagScene.h"

#include <gtest/gtest.h>

namespace lumaro {
namespace {

using Status = Departure::Status;
using test::proposal;
using test::waiting;

// Gate, reason and path are the same for any label, so results that differ between two of these
// come from the label or the new-folder flag.
Proposal toFolder(const std::string& label, bool createsFolder = false) {
    Proposal p = proposal("Finance", "PDFs from the bank go here", "/home/you/Documents/Finance");
    p.pathLabel = label;
    p.createsFolder = createsFolder;
    return p;
}

// Fills in the label by hand because the summary names the place by it: SummaryAndTooltip expects
// "Suggested: Trash".
Proposal toTrash() {
    Proposal p = Proposal::trash("An installer of an app you have", std::nullopt);
    p.gate = "Trash";
    p.pathLabel = "Trash";
    return p;
}

TEST(TagContent, WordToneAndLabelFollowTheFile) {
    struct Case {
        const char* what;
        // Held by value, so the departures below must have their final fields before the table
        // copies them.
        Departure file;
        const char* word;
        // Points to a member function of Palette rather than to a colour, so a tone can be checked
        // without choosing the dark or the light palette.
        TagContent::ToneOf tone;
        const char* label;
    };
    // Has a clash, a failure and a proposal at once. The failure alone would give RETRY; the clash
    // turns it into BOTH.
    Departure clash = waiting(1, "report.pdf", toFolder("Finance"));
    clash.clash = Departure::Clash{};
    clash.failure = "“report.pdf” is already in Finance.";
    // A failure with no proposal has nowhere to be retried to, so the word stays CHOOSE and just
    // the tone changes to alert.
    Departure failedUnsorted = waiting(1, "report.pdf", std::nullopt);
    failedUnsorted.failure = "Gone.";
    Departure failed = waiting(1, "report.pdf", toFolder("Finance"));
    failed.failure = "Gone.";
    // Departed like the moved ones below; the archived flag is what makes the word ARCHIVED.
    Departure archived = test::withStatusFor(waiting(1, "report.pdf", toFolder("Finance")), Status::departed);
    archived.archived = true;
    Departure movedTrash = waiting(1, "setup.deb", toTrash());
    movedTrash.status = Status::departed;
    // A finished move must still have a word when its proposal is gone, so MOVED may not depend on
    // one.
    Departure movedNoProposal = waiting(1, "report.pdf", std::nullopt);
    movedNoProposal.status = Status::departed;
    Departure renamed = waiting(1, "Screenshot 1.png", toFolder("Finance"));
    // The label then names the file as it will be called, not as it is called now. Writing through
    // the pointer is fine because toFolder always supplies a proposal.
    renamed.proposal->newName = "Editor 2026-12-17.png";

    const Case cases[] = {
        {"clash, whatever the proposal", clash, "BOTH", &Palette::alert,
         "Keep both: move report.pdf under a new name"},
        {"failed, unsorted", failedUnsorted, "CHOOSE", &Palette::alert, "Choose a folder for report.pdf"},
        {"failed, with a proposal", failed, "RETRY", &Palette::alert, "Try moving report.pdf again"},
        {"unsorted", waiting(1, "report.pdf", std::nullopt), "CHOOSE", &Palette::amber,
         "Choose a folder for report.pdf"},
        {"to the Trash", waiting(1, "setup.deb", toTrash()), "TRASH", &Palette::amber,
         "Move setup.deb to the Trash"},
        {"to a folder", waiting(1, "report.pdf", toFolder("Finance")), "MOVE", &Palette::amber,
         "Move report.pdf to Finance"},
        {"new name", renamed, "MOVE", &Palette::amber, "Move Editor 2026-12-17.png to Finance"},
        {"moving", test::withStatusFor(waiting(1, "a.mov", toFolder("Finance")), Status::moving), "MOVING",
         &Palette::done, "Moving"},
        {"archived", archived, "ARCHIVED", &Palette::done, "Archived"},
        {"trashed", movedTrash, "TRASHED", &Palette::done, "Trashed"},
        {"moved, proposal gone", movedNoProposal, "MOVED", &Palette::done, "Moved"},
        {"kept", test::withStatusFor(waiting(1, "a.pdf", std::nullopt), Status::held), "KEPT", &Palette::done,
         "Kept"},
    };
    for (const Case& c : cases) {
        // Names the row in a failure message, as all rows share the three checks below.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(TagContent::actionWord(c.file).toStdString(), c.word);
        EXPECT_EQ(TagContent::actionTone(c.file), c.tone);
        EXPECT_EQ(TagContent::primaryLabel(c.file).toStdString(), c.label);
    }
}

// Drops the tones, for a check that is about the text alone.
std::string joined(const std::vector<TagContent::Run>& runs) {
    std::string text;
    for (const auto& run : runs)
        text += run.text.toStdString();
    return text;
}

TEST(TagContent, DestinationLineByCase) {
    Departure failed = waiting(1, "a.pdf", toFolder("Documents › Finance"));
    failed.failure = "The folder is gone.";
    // Four steps deep, so the route has to be cut down, while the label of fresh has two and fits
    // as it is.
    const Departure plain = waiting(1, "a.pdf", toFolder("Documents › Work › Finance › 2026"));
    const Departure fresh = waiting(1, "a.pdf", toFolder("Documents › Finance", true));

    // The flag asks for the reason instead of the route, as under the pointer. A failure takes the
    // place of both.
    EXPECT_EQ(TagContent::destinationLine(failed, true),
              (std::vector<TagContent::Run>{{"The folder is gone.", &Palette::alert}}));
    EXPECT_EQ(TagContent::destinationLine(plain, true),
              (std::vector<TagContent::Run>{{"PDFs from the bank go here", &Palette::meta}}));
    // With no proposal there is neither reason nor route, so the line tells the user what to do.
    EXPECT_EQ(TagContent::destinationLine(waiting(1, "a.pdf", std::nullopt), false),
              (std::vector<TagContent::Run>{{"No route yet · choose a folder once", &Palette::meta}}));
    // The arrow is a run of its own because it has its own tone. "Documents › Work › Finance ›
    // 2026" is cut to its last two steps.
    EXPECT_EQ(TagContent::destinationLine(plain, false),
              (std::vector<TagContent::Run>{{"→ ", &Palette::amber}, {"Finance › 2026", &Palette::meta}}));
    // The third run brings its own two leading spaces; nothing else separates it from the path.
    EXPECT_EQ(TagContent::destinationLine(fresh, false),
              (std::vector<TagContent::Run>{{"→ ", &Palette::amber},
                                            {"Documents › Finance", &Palette::meta},
                                            {"  new folder", &Palette::faint}}));
    // An ordinary line gets one row even when it shows the reason. A failure gets two, and four
    // with the flag set, so a long message can be read in full.
    EXPECT_EQ(TagContent::destinationLineLimit(plain, true), 1);
    EXPECT_EQ(TagContent::destinationLineLimit(failed, false), 2);
    EXPECT_EQ(TagContent::destinationLineLimit(failed, true), 4);
    EXPECT_EQ(joined(TagContent::destinationLine(waiting(1, "a", toFolder("Documents")), false)),
              "→ Documents");
}

TEST(TagContent, ShortPathKeepsTheLastTwoSteps) {
    // Paths of one or two steps come back unchanged. In the last case the leading "…" is dropped
    // along with "Work", so no sign of the cut remains.
    const std::pair<const char*, const char*> cases[] = {
        {"Documents", "Documents"},
        {"Documents › Finance", "Documents › Finance"},
        {"Documents › Finance › 2026", "Finance › 2026"},
        {"… › Work › Finance › 2026", "Finance › 2026"},
    };
    for (const auto& [label, shortened] : cases)
        EXPECT_EQ(TagContent::shortPath(QString::fromUtf8(label)).toStdString(), shortened) << label;
}

TEST(TagContent, SummaryAndTooltip) {
    Departure failed = waiting(1, "a.pdf", toFolder("Finance"));
    failed.failure = "The folder is gone.";
    // The failure replaces the suggestion, although this file still has a proposal for Finance.
    EXPECT_EQ(TagContent::accessibilitySummary(failed).toStdString(), "a.pdf. The folder is gone.");
    EXPECT_EQ(TagContent::toolTip(failed).toStdString(), "The folder is gone.");
    EXPECT_EQ(TagContent::accessibilitySummary(waiting(1, "setup.deb", toTrash())).toStdString(),
              "setup.deb. Suggested: Trash. An installer of an app you have");
    // Order of the parts: file name, place, reason. The place is the whole path label, not the
    // gate, which is "Finance" here.
    EXPECT_EQ(
        TagContent::accessibilitySummary(waiting(1, "a.pdf", toFolder("Documents › Finance"))).toStdString(),
        "a.pdf. Suggested: Documents › Finance. PDFs from the bank go here");
    EXPECT_EQ(TagContent::toolTip(waiting(1, "a.pdf", toFolder("Finance"))).toStdString(),
              "PDFs from the bank go here");
    const Departure unsorted = waiting(1, "a.pdf", std::nullopt);
    // The summary stays short for a file without a proposal; the longer explanation is left to the
    // tooltip.
    EXPECT_EQ(TagContent::accessibilitySummary(unsorted).toStdString(), "a.pdf. No route yet");
    EXPECT_EQ(TagContent::toolTip(unsorted).toStdString(),
              "Lumaro doesn't know this kind of file yet. Choose a folder once and it will remember.");
}

TEST(TagContent, CancelAndLifetime) {
    Departure automatic = test::withStatusFor(waiting(1, "a.pdf", toFolder("Finance")), Status::departed);
    automatic.automatic = true;
    automatic.recordID = Uuid::random();
    // Progress is what sets this move apart from sameDrive below: both have the status moving, but
    // without progress there is nothing to cancel.
    Departure copying = test::withStatusFor(waiting(1, "a.mov", toFolder("Finance")), Status::moving);
    copying.progress = 0.42;
    const Departure sameDrive = test::withStatusFor(waiting(1, "a.mov", toFolder("Finance")), Status::moving);

    EXPECT_TRUE(TagContent::showsCancel(copying));
    EXPECT_FALSE(TagContent::showsCancel(sameDrive));
    const QString cancel = TagContent::cancelAccessibilityLabel(copying);
    // left gives back the whole string when it is shorter, so a size of 12 proves the label has at
    // least 12 characters. Together the three checks ask for a space as the twelfth character and
    // the file name at the end; the words between are not compared.
    EXPECT_EQ(cancel.left(12).size(), 12);
    EXPECT_TRUE(cancel.left(12).endsWith(u' '));
    EXPECT_TRUE(cancel.endsWith(QStringLiteral("a.mov")));

    Departure failed = waiting(1, "a.pdf", toFolder("Finance"));
    failed.failure = "Gone.";
    // The second argument is the number of seconds asked for. An automatic move that is done
    // ignores it and stays 5; a failure takes the larger of it and 15, hence 15 for 9 and 20 for
    // 20.
    EXPECT_EQ(TagContent::lifetime(automatic, 9), 5);
    EXPECT_EQ(TagContent::lifetime(failed, 9), 15);
    EXPECT_EQ(TagContent::lifetime(failed, 20), 20);
    EXPECT_EQ(TagContent::lifetime(waiting(1, "a", std::nullopt), 9), 9);
}

} // namespace
} // namespace lumaro
