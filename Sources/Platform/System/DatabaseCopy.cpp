/*
 * Copies a database's files into a fresh folder and lets SQLite open and repair that copy. `take`
 * computes the signature before and after copying and keeps the copy only when the two agree; the
 * resulting object then owns the folder and the connection until it is destroyed. Queries run on
 * that connection, which also carries an SQL function that passes its argument to `fileURLPath`.
 * The connection is opened without SQLite's own mutexes, so two threads must not use one object at
 * the same time.
 */
#include "Platform/System/DatabaseCopy.h"

#include "Platform/System/FileCopy.h"
#include "Platform/System/FileStat.h"
#include "Platform/System/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sqlite3.h>
#include <string_view>
#include <unistd.h>

namespace lumaro::sys {

namespace {

// The files that together hold a database's content, by the suffix SQLite gives them.
constexpr std::array<std::string_view, 3> kParts{"", "-journal", "-wal"};
// A program that writes on and on is not waited for: the next look tries again.
constexpr int kCopyAttempts = 3;

// A missing file gets a mark of its own, so a journal that appears or vanishes changes the
// signature as well. File 12 with 4096 bytes, modified at 5 s and 7 ns, gives "12:4096:5.7".
std::string describe(const std::optional<FileStat>& stat) {
    if (!stat) return "-";
    return std::to_string(stat->fileID) + ":" + std::to_string(stat->size) + ":" +
           std::to_string(stat->modified.tv_sec) + "." + std::to_string(stat->modified.tv_nsec);
}

// Opened only for reading, never following a link the program did not make.
bool copyPart(const std::string& from, const std::string& to) {
    UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    // A part that does not exist counts as copied, since a database often has no journal or log.
    // If the database itself vanishes here, the second signature in `take` comes out empty and the
    // attempt is dropped.
    if (!source) return errno == ENOENT;
    UniqueFd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!target) return false;
    // The close is checked too, because some file systems report a failed write only then.
    return copyData(source.get(), target.get(), {}) == 0 && target.close() == 0;
}

// SQLite may create the "-shm" file next to the copy when it uses the log. It has to go as well,
// since `rmdir` removes only an empty folder.
void removeFolder(const std::string& folder) {
    for (const std::string_view part : {"", "-journal", "-wal", "-shm"})
        ::unlink((folder + "/db" + std::string(part)).c_str());
    ::rmdir(folder.c_str());
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void fileURLPathFunction(sqlite3_context* context, int, sqlite3_value** arguments) {
    const unsigned char* text = sqlite3_value_text(arguments[0]);
    const auto path = text ? fileURLPath(reinterpret_cast<const char*>(text)) : std::nullopt;
    if (!path) {
        sqlite3_result_null(context);
        return;
    }
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes before `path` is destroyed on
    // return.
    sqlite3_result_text(context, path->data(), static_cast<int>(path->size()), SQLITE_TRANSIENT);
}

} // namespace

std::optional<std::string> fileURLPath(const std::string& url) {
    constexpr std::string_view scheme = "file://";
    if (url.size() < scheme.size() || url.compare(0, scheme.size(), scheme) != 0) return std::nullopt;
    std::string_view rest = std::string_view(url).substr(scheme.size());
    // Only the host name is cut and its slash stays: "localhost/home/a" becomes "/home/a". Any
    // other host leaves text without a leading slash, which the next check refuses.
    if (rest.starts_with("localhost/")) rest.remove_prefix(std::string_view("localhost").size());
    if (!rest.starts_with('/')) return std::nullopt;
    std::string path;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        // Only a bare '?' or '#' ends the path; an escaped one, such as "%3F", is decoded below
        // and stays part of it.
        if (rest[i] == '?' || rest[i] == '#') break;
        if (rest[i] != '%') {
            path += rest[i];
            continue;
        }
        if (i + 2 >= rest.size()) return std::nullopt;
        const int high = hexValue(rest[i + 1]);
        const int low = hexValue(rest[i + 2]);
        // "%00" is refused along with bad digits, because a NUL byte would cut the path short
        // wherever it is used as a C string.
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        path += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return path;
}

std::string DatabaseCopy::signature(const std::string& path) {
    const auto main = statPath(path, true);
    if (!main || !main->isRegular()) return {};
    std::string text;
    // The order is fixed and each part ends in a semicolon, so a database without journal and log
    // reads like "12:4096:5.7;-;-;".
    for (const std::string_view part : kParts)
        text += describe(part.empty() ? main : statPath(path + std::string(part), true)) + ";";
    return text;
}

std::unique_ptr<DatabaseCopy> DatabaseCopy::take(const std::string& path, const std::string& scratch) {
    for (int attempt = 0; attempt < kCopyAttempts; ++attempt) {
        const std::string before = signature(path);
        if (before.empty()) return nullptr;
        // `mkdtemp` writes the unique name over the six X's in place, so `folder` holds the real
        // path afterwards.
        std::string folder = scratch + "/lumaro-records-XXXXXX";
        if (!::mkdtemp(folder.data())) return nullptr;
        bool copied = true;
        for (const std::string_view part : kParts)
            copied = copied && copyPart(path + std::string(part), folder + "/db" + std::string(part));
        // The parts are copied one after another, so a write in between could pair a database with
        // a journal or log from another moment. Comparing signatures rejects such a mix.
        if (!copied || signature(path) != before) {
            removeFolder(folder);
            // Only a changed signature earns another attempt; a part that could not be copied ends
            // the call.
            if (!copied) return nullptr;
            continue;
        }
        // Written, so that SQLite can roll back a transaction the copy caught half-done, or take in
        // the log; the original is not touched by any of it.
        sqlite3* db = nullptr;
        const std::string file = folder + "/db";
        const int opened =
            sqlite3_open_v2(file.c_str(), &db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE, nullptr);
        if (opened != SQLITE_OK) {
            // SQLite usually hands back a connection even when opening fails, and it must be
            // closed; closing null does nothing.
            sqlite3_close(db);
            removeFolder(folder);
            return nullptr;
        }
        sqlite3_create_function_v2(db, "file_url_path", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   fileURLPathFunction, nullptr, nullptr, nullptr);
        return std::unique_ptr<DatabaseCopy>(new DatabaseCopy(std::move(folder), db, before));
    }
    return nullptr;
}

DatabaseCopy::DatabaseCopy(std::string folder, sqlite3* db, std::string signature)
    : folder_(std::move(folder)), db_(db), signature_(std::move(signature)) {}

DatabaseCopy::~DatabaseCopy() {
    // Closed before its files are removed. `query` finalizes its statement before returning, so
    // none is left to keep the connection open.
    sqlite3_close(db_);
    removeFolder(folder_);
}

std::optional<std::vector<DatabaseCopy::Row>>
DatabaseCopy::query(const std::string& sql, const std::vector<std::string>& parameters) const {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        return std::nullopt;
    }
    // Finalizes the statement on every return below, including the failures.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(statement, sqlite3_finalize);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        // SQLite numbers parameters from 1. One value more than the statement has places for makes
        // the bind, and so the query, fail; places without a value stay NULL.
        if (sqlite3_bind_text(statement, static_cast<int>(i + 1), parameters[i].data(),
                              static_cast<int>(parameters[i].size()), SQLITE_TRANSIENT) != SQLITE_OK) {
            return std::nullopt;
        }
    }
    std::vector<Row> rows;
    for (;;) {
        const int step = sqlite3_step(statement);
        if (step == SQLITE_DONE) return rows;
        // An error midway discards the rows already read, so a caller never takes a partial answer
        // for a whole one.
        if (step != SQLITE_ROW) return std::nullopt;
        Row row;
        const int columns = sqlite3_column_count(statement);
        for (int c = 0; c < columns; ++c) {
            switch (sqlite3_column_type(statement, c)) {
            case SQLITE_NULL:
                row.emplace_back(std::monostate{});
                break;
            case SQLITE_INTEGER:
                row.emplace_back(static_cast<std::int64_t>(sqlite3_column_int64(statement, c)));
                break;
            default: {
                // Floating-point numbers and blobs come out as text too. The length is asked for
                // after the text, because the conversion can change it.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                row.emplace_back(std::string(text ? text : "",
                                             static_cast<std::size_t>(sqlite3_column_bytes(statement, c))));
                break;
            }
            }
        }
        rows.push_back(std::move(row));
    }
}

} // namespace lumaro::sys
