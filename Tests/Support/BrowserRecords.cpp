/*
 * Writes rows shaped like a browser's own download history into SQLite files inside a profile
 * folder. Each recorder opens the database, creates the tables if they are absent, inserts linked
 * rows through one shared statement runner and closes the handle, so repeated calls add to the
 * same file. Row ids are chosen by SQLite, which makes the order of the inserts matter: later
 * statements find their parents through last_insert_rowid() or max(id). SQL failures surface as
 * test failures, not as return values.
 */
#include "Support/BrowserRecords.h"

#include "Support/TempDir.h"

#include <cctype>
#include <cstdio>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace lumaro::test {

namespace {

// Seconds between the start of 1601, where Chromium's clock begins, and the start of 1970, where
// the callers' times begin.
constexpr std::int64_t kChromiumEpochOffset = 11'644'473'600LL;

// The tables as Chromium creates them.
constexpr const char* kChromiumSchema =
    "CREATE TABLE IF NOT EXISTS downloads (id INTEGER PRIMARY KEY,guid VARCHAR NOT NULL,current_path "
    "LONGVARCHAR "
    "NOT NULL,target_path LONGVARCHAR NOT NULL,start_time INTEGER NOT NULL,received_bytes INTEGER NOT NULL,"
    "total_bytes INTEGER NOT NULL,state INTEGER NOT NULL,danger_type INTEGER NOT NULL,interrupt_reason "
    "INTEGER "
    "NOT NULL,hash BLOB NOT NULL,end_time INTEGER NOT NULL,opened INTEGER NOT NULL,last_access_time INTEGER "
    "NOT "
    "NULL,transient INTEGER NOT NULL,referrer VARCHAR NOT NULL,site_url VARCHAR NOT "
    "NULL,embedder_download_data "
    "VARCHAR NOT NULL,tab_url VARCHAR NOT NULL,tab_referrer_url VARCHAR NOT NULL,http_method VARCHAR NOT "
    "NULL,"
    "by_ext_id VARCHAR NOT NULL,by_ext_name VARCHAR NOT NULL,by_web_app_id VARCHAR NOT NULL,etag VARCHAR NOT "
    "NULL,last_modified VARCHAR NOT NULL,mime_type VARCHAR(255) NOT NULL,original_mime_type VARCHAR(255) NOT "
    "NULL);"
    "CREATE TABLE IF NOT EXISTS downloads_url_chains (id INTEGER NOT NULL,chain_index INTEGER NOT NULL,url "
    "LONGVARCHAR NOT NULL, PRIMARY KEY (id, chain_index) );";

// The tables as Firefox creates them (those a download touches).
constexpr const char* kFirefoxSchema =
    "CREATE TABLE IF NOT EXISTS moz_places (   id INTEGER PRIMARY KEY, url LONGVARCHAR, title LONGVARCHAR, "
    "rev_host LONGVARCHAR, visit_count INTEGER DEFAULT 0, hidden INTEGER DEFAULT 0 NOT NULL, typed INTEGER "
    "DEFAULT 0 NOT NULL, frecency INTEGER DEFAULT -1 NOT NULL, last_visit_date INTEGER , guid TEXT, "
    "foreign_count INTEGER DEFAULT 0 NOT NULL, url_hash INTEGER DEFAULT 0 NOT NULL , description TEXT, "
    "preview_image_url TEXT, site_name TEXT, origin_id INTEGER, recalc_frecency INTEGER NOT NULL DEFAULT 0, "
    "alt_frecency INTEGER, recalc_alt_frecency INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE IF NOT EXISTS moz_historyvisits (  id INTEGER PRIMARY KEY, from_visit INTEGER, place_id "
    "INTEGER, visit_date INTEGER, visit_type INTEGER, session INTEGER, source INTEGER DEFAULT 0 NOT NULL, "
    "triggeringPlaceId INTEGER);"
    "CREATE TABLE IF NOT EXISTS moz_anno_attributes (  id INTEGER PRIMARY KEY, name VARCHAR(32) UNIQUE NOT "
    "NULL);"
    "CREATE TABLE IF NOT EXISTS moz_annos (  id INTEGER PRIMARY KEY, place_id INTEGER NOT NULL, "
    "anno_attribute_id INTEGER, content LONGVARCHAR, flags INTEGER DEFAULT 0, expiration INTEGER DEFAULT 0, "
    "type INTEGER DEFAULT 0, dateAdded INTEGER DEFAULT 0, lastModified INTEGER DEFAULT 0);"
    "CREATE UNIQUE INDEX IF NOT EXISTS moz_annos_placeattributeindex ON moz_annos (place_id, "
    "anno_attribute_id);";

// Runs the statements in `sql` one after another: prepare compiles the first and moves `rest` to
// the text behind it. All of `texts` is offered to each statement, so ?N means the same text
// throughout the script; binding a number that a statement lacks returns an error that is ignored
// on purpose of sharing. It returns void because ASSERT_EQ can only leave a void function.
void run(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts = {}) {
    sqlite3_stmt* statement = nullptr;
    const char* rest = sql.c_str();
    while (*rest) {
        ASSERT_EQ(sqlite3_prepare_v2(db, rest, -1, &statement, &rest), SQLITE_OK) << sqlite3_errmsg(db);
        // Blank space or a comment after the last semicolon compiles to no statement, which ends
        // the loop without an error.
        if (!statement) break;
        for (std::size_t i = 0; i < texts.size(); ++i)
            sqlite3_bind_text(statement, static_cast<int>(i + 1), texts[i].c_str(), -1, SQLITE_TRANSIENT);
        const int step = sqlite3_step(statement);
        EXPECT_TRUE(step == SQLITE_DONE || step == SQLITE_ROW) << sqlite3_errmsg(db);
        sqlite3_finalize(statement);
    }
}

// SQLite creates a missing file but not its folder, so the part of the path before the last slash
// is made first. The caller owns the handle and must close it.
sqlite3* open(const std::string& path) {
    makeFolders(path.substr(0, path.rfind('/')));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    return db;
}

} // namespace

void recordChromiumDownload(const std::string& profile, const std::string& targetPath, const std::string& url,
                            const std::string& tabURL, const std::string& referrer, std::int64_t startedAt,
                            std::int64_t endedAt) {
    sqlite3* db = open(profile + "/History");
    run(db, kChromiumSchema);
    // Shifts the time to 1601 before scaling to microseconds: 0 becomes "11644473600000000".
    const auto micro = [](std::int64_t seconds) {
        return std::to_string((seconds + kChromiumEpochOffset) * 1000000);
    };
    // ?1 fills both the current and the target path, so the file counts as already in its final
    // place, and received and total bytes are both 4. The chain row must directly follow the
    // download row, since last_insert_rowid() supplies its id. In that second statement only ?4 is
    // used.
    run(db,
        "INSERT INTO downloads (guid, current_path, target_path, start_time, received_bytes, total_bytes, "
        "state, "
        "danger_type, interrupt_reason, hash, end_time, opened, last_access_time, transient, referrer, "
        "site_url, "
        "embedder_download_data, tab_url, tab_referrer_url, http_method, by_ext_id, by_ext_name, "
        "by_web_app_id, "
        "etag, last_modified, mime_type, original_mime_type) VALUES (lower(hex(randomblob(16))), ?1, ?1, " +
            micro(startedAt) + ", 4, 4, 1, 0, 0, x'', " + micro(endedAt) +
            ", 0, 0, 0, ?3, '', '', ?2, '', 'GET', '', '', '', '', '', 'application/pdf', 'application/pdf');"
            "INSERT INTO downloads_url_chains VALUES (last_insert_rowid(), 0, ?4);",
        {targetPath, tabURL, referrer, url});
    sqlite3_close(db);
}

void recordFirefoxDownload(const std::string& profile, const std::string& targetPath, const std::string& url,
                           const std::string& page, std::int64_t at) {
    sqlite3* db = open(profile + "/places.sqlite");
    // These come before any write: with automatic checkpoints off, the rows stay in the log while
    // the connection is open.
    run(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0;");
    run(db, kFirefoxSchema);
    // Microseconds counted from 1970, without the Chromium offset: 1 becomes "1000000".
    const std::string micro = std::to_string(at * 1000000);
    // The name is UNIQUE, so a second download in the same profile keeps the existing attribute
    // row.
    run(db, "INSERT OR IGNORE INTO moz_anno_attributes (name) VALUES ('downloads/destinationFileURI');");
    // The page's visit is inserted first, so that it holds the highest visit id when the
    // download's visit looks for its origin.
    if (!page.empty()) {
        run(db,
            "INSERT INTO moz_places (url, guid) VALUES (?1, lower(hex(randomblob(6))));"
            "INSERT INTO moz_historyvisits (from_visit, place_id, visit_date, visit_type) VALUES (0, "
            "last_insert_rowid(), " +
                micro + ", 1);",
            {page});
    }
    // With no page, from_visit is 0; otherwise it is the visit just added above. The visit takes
    // its place from last_insert_rowid(), but the annotation cannot, because by then that id
    // belongs to the visit; it asks for the highest place id instead. A new place is added even
    // for a URL already present, so the unique index on annotations is not hit.
    run(db,
        "INSERT INTO moz_places (url, guid) VALUES (?1, lower(hex(randomblob(6))));"
        "INSERT INTO moz_historyvisits (from_visit, place_id, visit_date, visit_type) VALUES (" +
            std::string(page.empty() ? "0" : "(SELECT max(id) FROM moz_historyvisits)") +
            ", last_insert_rowid(), " + micro +
            ", 7);"
            "INSERT INTO moz_annos (place_id, anno_attribute_id, content, flags, expiration, type, "
            "dateAdded, "
            "lastModified) VALUES ((SELECT max(id) FROM moz_places), (SELECT id FROM moz_anno_attributes "
            "WHERE "
            "name = 'downloads/destinationFileURI'), ?2, 0, 4, 3, " +
            micro + ", " + micro + ");",
        {url, fileURL(targetPath)});
    // Closing would merge the log into the database, which a running Firefox keeps apart.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // The log file stays beside the database, and the rows are found only by a reader that takes
    // both into account.
    sqlite3_close(db);
}

std::string fileURL(const std::string& path) {
    std::string url = "file://";
    for (const unsigned char c : path) {
        if (std::isalnum(c) ||
            std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos) {
            url += static_cast<char>(c);
        } else {
            // Room for the percent sign, two digits and the terminator.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            url += escaped;
        }
    }
    return url;
}

} // namespace lumaro::test
