/*
 * Pins down the two ways a move is written down: history entries as JSON and move errors as
 * sentences. The record tests all start from one sample text and a typed record equal to its first
 * entry, so reading, writing and damaging are measured against the same pair. Damaged entries are
 * built by altering a fresh copy of the parsed sample, one key at a time. The error tests compare
 * whole sentences, then equality, catching through the base class and the printed form.
 */
#include "LumaroCore/Common/Json.h"
#include "LumaroCore/Records/MoveError.h"
#include "LumaroCore/Records/MoveRecord.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace lumaro;

namespace {

// Two history entries as an earlier version wrote them: one with every field, one with only the
// required ones.
constexpr const char* kHistory = R"([
  {
    "id": "9D4E2B1A-7C3F-4E8D-A1B2-C3D4E5F60718",
    "name": "Invoice 2026-01 (1).pdf",
    "from": "/home/ada/Downloads/Invoice 2026-01.pdf",
    "to": "/home/ada/Documents/Finance/Invoice 2026-01 (1).pdf",
    "toTrash": false,
    "at": "2026-01-31T16:20:05Z",
    "gate": "Finance",
    "pathLabel": "Documents › Finance",
    "routeID": "6F1C9A52-3B7E-4D0A-9E21-5C8B7A6D4E30",
    "automatic": true,
    "undone": false,
    "kind": "document",
    "text": "Total due: 120 €",
    "archived": false,
    "fileID": 18446744073709551557,
    "device": 66311,
    "batchID": "00000000-0000-4000-8000-000000000001"
  },
  {
    "undone": true,
    "kind": "screenshot",
    "automatic": false,
    "pathLabel": "Trash",
    "gate": "Trash",
    "at": "2026-02-01T07:00:00Z",
    "toTrash": true,
    "to": "/home/ada/.local/share/Trash/files/Screenshot.png",
    "from": "/home/ada/Desktop/Screenshot.png",
    "name": "Screenshot.png",
    "id": "5a5a5a5a-6b6b-4c7c-8d8d-9e9e9e9e9e9e",
    "text": null
  }
])";

// Must stay equal, field by field, to the first entry of kHistory, since the tests compare the two
// in both directions. The file number is 2^64 − 59, beyond what a signed 64-bit integer holds, so
// reading it as signed would show.
MoveRecord fullRecord() {
    return MoveRecord{.id = *Uuid::parse("9D4E2B1A-7C3F-4E8D-A1B2-C3D4E5F60718"),
                      .name = "Invoice 2026-01 (1).pdf",
                      .from = "/home/ada/Downloads/Invoice 2026-01.pdf",
                      .to = "/home/ada/Documents/Finance/Invoice 2026-01 (1).pdf",
                      .toTrash = false,
                      .at = *Iso8601::parse("2026-01-31T16:20:05Z"),
                      .gate = "Finance",
                      .pathLabel = "Documents › Finance",
                      .routeID = Uuid::parse("6F1C9A52-3B7E-4D0A-9E21-5C8B7A6D4E30"),
                      .automatic = true,
                      .undone = false,
                      .kind = FileKind::document,
                      .text = "Total due: 120 €",
                      .archived = false,
                      .fileID = 18'446'744'073'709'551'557ull,
                      .device = 66311,
                      .batchID = Uuid::parse("00000000-0000-4000-8000-000000000001")};
}

// Parses the text anew on each call, so a test may erase or overwrite keys in its copy without
// touching what the next call returns.
Json fullJson() {
    return Json::parse(kHistory)[0];
}

} // namespace

TEST(MoveRecord, ReadsEntriesWrittenByHand) {
    const auto history = Json::parse(kHistory).get<std::vector<MoveRecord>>();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0], fullRecord());

    // This entry has its keys in another order and gives text as null, which has to read the same
    // as leaving the key out.
    const MoveRecord& bare = history[1];
    EXPECT_EQ(bare.id.string(), "5A5A5A5A-6B6B-4C7C-8D8D-9E9E9E9E9E9E");
    EXPECT_TRUE(bare.toTrash && bare.undone);
    EXPECT_EQ(bare.kind, FileKind::screenshot);
    EXPECT_FALSE(bare.routeID || bare.text || bare.archived || bare.fileID || bare.device || bare.batchID);
}

TEST(MoveRecord, WritesOnlyThePresentFieldsAndReadsThemBack) {
    // Comparing with the parsed sample checks the key names and value forms; the round trip below
    // alone would also pass if reader and writer shared a wrong key.
    EXPECT_EQ(Json(fullRecord()), fullJson());
    EXPECT_EQ(Json(fullRecord()).get<MoveRecord>(), fullRecord());

    MoveRecord bare = fullRecord();
    bare.routeID.reset();
    bare.text.reset();
    bare.archived.reset();
    bare.fileID.reset();
    bare.device.reset();
    bare.batchID.reset();
    const Json written = bare;
    // A full entry has 17 keys; without the six optional ones 11 are left.
    EXPECT_EQ(written.size(), 11u);
    for (const char* key : {"routeID", "text", "archived", "fileID", "device", "batchID"})
        EXPECT_FALSE(written.contains(key)) << key;
    EXPECT_EQ(Json::parse(written.dump()).get<MoveRecord>(), bare);

    // Device numbers and file numbers use all 64 bits.
    MoveRecord wide = fullRecord();
    // Needs the top and the lowest bit at once: a signed integer would turn it negative, and a
    // double, with 53 significant bits, would drop the final 1.
    wide.device = 0xFFFF'FFFF'0000'0001ull;
    EXPECT_EQ(Json::parse(Json(wide).dump()).get<MoveRecord>(), wide);
}

TEST(MoveRecord, AMissingOrDamagedFieldFailsTheWholeEntry) {
    for (const char* key :
         {"id", "name", "from", "to", "toTrash", "at", "gate", "pathLabel", "automatic", "undone", "kind"}) {
        Json entry = fullJson();
        entry.erase(key);
        // The result is empty, not a record with a default in place of the lost field.
        EXPECT_FALSE(JsonValue::as<MoveRecord>(entry)) << key;
    }
    // Each value is wrong by type, range or form. Kinds match by exact case, times take neither
    // fractions of a second nor a space for the T, and numbers are not read from strings. A bad
    // value in an optional field fails the entry too, instead of counting as absent.
    const std::pair<const char*, Json> damaged[] = {
        {"kind", "movie"},
        {"kind", "Document"},
        {"at", "2026-01-31T16:20:05.123Z"},
        {"at", "2026-01-31 16:20:05"},
        {"toTrash", "false"},
        {"name", 12},
        {"id", "9D4E2B1A"},
        {"routeID", "nope"},
        {"text", 5},
        {"archived", "no"},
        {"fileID", -1},
        {"fileID", "42"},
        {"fileID", 1.5},
        {"device", -16777220},
        {"device", true},
        {"batchID", Json::object()},
    };
    for (const auto& [key, value] : damaged) {
        Json entry = fullJson();
        entry[key] = value;
        EXPECT_FALSE(JsonValue::as<MoveRecord>(entry)) << key << " = " << value.dump();
    }
    for (const char* key : {"routeID", "text", "archived", "fileID", "device", "batchID"}) {
        Json entry = fullJson();
        // Unlike the bad values above, null in an optional field reads as absent, and the key is
        // then left out when the record is written.
        entry[key] = nullptr;
        const auto read = JsonValue::as<MoveRecord>(entry);
        ASSERT_TRUE(read) << key;
        Json back = *read;
        EXPECT_FALSE(back.contains(key)) << key;
        // Putting the one key back must give the full entry again, which shows that the null cost
        // nothing else.
        back[key] = fullJson()[key];
        EXPECT_EQ(back, fullJson()) << "the rest of the entry is intact";
    }
}

TEST(MoveError, EveryCaseHasItsSentence) {
    // A path is named by its last component, also with a slash at its end:
    // “/home/ada/Downloads/Photos/” gives “Photos”. unsafeDestination takes a finished sentence
    // and leaves ‹name› in it alone, and a file called ‹reason›.txt keeps its name, so text that
    // looks like a placeholder is not filled in. An error number without a system text, such as
    // 9999, is shown as the number.
    const std::pair<MoveError, const char*> cases[] = {
        {MoveError::sourceMissing("/home/ada/Downloads/Report.pdf"), "“Report.pdf” is no longer there."},
        {MoveError::sourceMissing("/home/ada/Downloads/Photos/"), "“Photos” is no longer there."},
        {MoveError::nothingToUndo("/home/ada/Documents/a.txt"),
         "Can't undo: “a.txt” has moved since. Lumaro left it where it is."},
        {MoveError::replaced("/home/ada/Documents/a.txt"),
         "Can't undo: a different “a.txt” is there now. Lumaro left it alone."},
        {MoveError::changed("/home/ada/Downloads/big.iso"),
         "“big.iso” changed while Lumaro was copying it, so it stayed where it was."},
        {MoveError::locked("/home/ada/Downloads/keep.pdf"),
         "“keep.pdf” is locked. Remove its immutable attribute to move it."},
        {MoveError::destinationMissing("/home/ada/Documents/Finance"),
         "The folder “Finance” is gone. Choose a new place for this route."},
        {MoveError::driveNotConnected("/media/ada/Backup"), "The drive “Backup” isn't connected."},
        {MoveError::notPermitted("/home/ada/Private"),
         "The system didn't let Lumaro use “Private”. Check its permissions in your file manager."},
        {MoveError::unsafeDestination("“etc” is a system folder. ‹name› stays."),
         "“etc” is a system folder. ‹name› stays."},
        {MoveError::noTrash("/media/ada/Card/IMG_0001.JPG"),
         "The drive holding “IMG_0001.JPG” has no Trash, so Lumaro left it alone."},
        {MoveError::cancelled("/home/ada/Downloads/film.mkv"),
         "Stopped moving “film.mkv”. It's still where it was."},
        {MoveError::nameTaken("/home/ada/Documents/Invoice.pdf"), "“Invoice.pdf” is already in Documents."},
        {MoveError::failed("/media/ada/Backup/Film.mov", ENOSPC),
         "Couldn't move “Film.mov”: no space left on device."},
        {MoveError::failed("/home/ada/‹reason›.txt", EACCES),
         "Couldn't move “‹reason›.txt”: permission denied."},
        {MoveError::failed("/x/y", 9999), "Couldn't move “y”: unknown error 9999."},
    };
    for (const auto& [error, sentence] : cases) {
        EXPECT_EQ(error.sentence(), sentence);
        EXPECT_STREQ(error.what(), sentence);
    }
}

TEST(MoveError, EqualWhenTheSameCaseCarriesTheSamePayload) {
    EXPECT_EQ(MoveError::failed("/a/b", ENOSPC), MoveError::failed("/a/b", ENOSPC));
    EXPECT_NE(MoveError::failed("/a/b", ENOSPC), MoveError::failed("/a/b", EIO));
    EXPECT_NE(MoveError::locked("/a/b"), MoveError::notPermitted("/a/b"));
    EXPECT_NE(MoveError::locked("/a/b"), MoveError::locked("/a/c"));

    // Callers tell the failures apart by case, also after catching the error as a std::exception.
    try {
        throw MoveError::nameTaken("/home/ada/Documents/Invoice.pdf");
    } catch (const std::exception& e) {
        // The cast works only while MoveError derives publicly from std::exception and is caught
        // by reference; catching by value would slice off case and path.
        const auto* error = dynamic_cast<const MoveError*>(&e);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->which(), MoveError::Case::nameTaken);
        EXPECT_EQ(error->path(), "/home/ada/Documents/Invoice.pdf");
        EXPECT_EQ(error->errorNumber(), 0);
    }
}

// A failed expectation on an error shows which one it was, not the bytes of the object.
TEST(MoveError, PrintsItsCasePathErrorNumberAndSentence) {
    EXPECT_EQ(
        testing::PrintToString(MoveError::failed("/home/a/b.pdf", ENOSPC)),
        "MoveError::failed(\"/home/a/b.pdf\", errno 28: Couldn't move “b.pdf”: no space left on device.)");
    EXPECT_EQ(
        testing::PrintToString(MoveError::locked("/home/a/c.pdf")),
        "MoveError::locked(\"/home/a/c.pdf\": “c.pdf” is locked. Remove its immutable attribute to move "
        "it.)");
}
