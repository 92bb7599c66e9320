#pragma once

#include <string>
#include <string_view>

namespace lumaro::test {

// A fresh folder below the build tree's test area, removed with everything in it at the end.
// Its path is canonical, so tests can compare it with what the code under test resolves.
class TempDir final {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    [[nodiscard]] const std::string& path() const { return path_; }
    // path() + "/" + relative
    [[nodiscard]] std::string operator/(std::string_view relative) const;

    // Writes a file (creating its folders) and answers its path.
    std::string write(std::string_view relative, std::string_view contents = {}) const;
    // Creates a folder and its parents and answers its path.
    std::string mkdirs(std::string_view relative) const;

private:
    std::string path_;
};

// The folder below which all TempDirs live: $LUMARO_TEST_TMP, else the build tree's test-tmp.
std::string testRoot();

// Creates `path` and its missing parents.
void makeFolders(const std::string& path);

// Writes `contents` to `path`, replacing it.
void writeFile(const std::string& path, std::string_view contents);

[[nodiscard]] std::string readFile(const std::string& path);

// Sets (or with nullptr unsets) an environment variable for the life of the object.
class ScopedEnv final {
public:
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    bool had_ = false;
    std::string old_;
};

} // namespace lumaro::test
