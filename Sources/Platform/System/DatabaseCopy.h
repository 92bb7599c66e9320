#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;

namespace lumaro::sys {

// A private copy of an SQLite database that another program keeps open and writes (a browser's
// history). The program's files are only read: never opened for writing, never locked, so the
// program is never blocked and nothing of it changes. Its rollback journal or write-ahead log is
// copied along, so the copy shows the last finished transaction. The copy lives in an owner-only
// folder of its own and is removed with the object.
class DatabaseCopy final {
public:
    using Value = std::variant<std::monostate, std::int64_t, std::string>; // NULL, integer, text
    using Row = std::vector<Value>;

    // What the database's files (the database, its journal and its log) look like now: equal
    // signatures mean nothing was written in between. Empty when the database is missing.
    [[nodiscard]] static std::string signature(const std::string& path);

    // Copies the database at `path` into a new folder inside `scratch` and opens the copy. Tries again
    // while the program writes during the copy; nothing when the database is missing, keeps changing,
    // cannot be copied or is no database.
    [[nodiscard]] static std::unique_ptr<DatabaseCopy> take(const std::string& path,
                                                            const std::string& scratch);

    ~DatabaseCopy();
    DatabaseCopy(const DatabaseCopy&) = delete;
    DatabaseCopy& operator=(const DatabaseCopy&) = delete;

    // The original's signature at the moment it was copied.
    [[nodiscard]] const std::string& copiedAt() const { return signature_; }

    // The rows a query answers, its parameters bound as text in order (?1, ?2 ...). Nothing when the
    // query fails (a column or table this version of the program does not have). Besides SQLite's own
    // functions, file_url_path(text) gives the path of a "file://" URL, or NULL for anything else.
    [[nodiscard]] std::optional<std::vector<Row>> query(const std::string& sql,
                                                        const std::vector<std::string>& parameters) const;

private:
    DatabaseCopy(std::string folder, sqlite3* db, std::string signature);

    std::string folder_;
    sqlite3* db_ = nullptr;
    std::string signature_;
};

// The path a "file://" URL names ("file:///home/a/b%20c.pdf" → "/home/a/b c.pdf"); the host may be
// empty or "localhost". Nothing for any other URL or a broken escape.
[[nodiscard]] std::optional<std::string> fileURLPath(const std::string& url);

} // namespace lumaro::sys
