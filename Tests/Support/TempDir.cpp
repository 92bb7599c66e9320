/*
 * Gives tests files, folders and environment variables that destructors undo: a TempDir owns one
 * folder under the test root and removes it, and a ScopedEnv puts back the value it found.
 */
#include "Support/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace lumaro::test {

std::string testRoot() {
    // A variable set to an empty string counts as unset, so the built-in default is used.
    if (const char* root = std::getenv("LUMARO_TEST_TMP"); root && *root) return root;
    return LUMARO_TEST_TMP_DEFAULT;
}

void makeFolders(const std::string& path) {
    fs::create_directories(path);
}

void writeFile(const std::string& path, std::string_view contents) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

TempDir::TempDir() {
    const fs::path root = testRoot();
    fs::create_directories(root);
    std::string pattern = (root / "t-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed under " + root.string());
    path_ = fs::canonical(pattern).string();
}

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only or immutable-looking trees; make them writable before removing.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        // is_directory follows links, so the second test keeps a link's target, perhaps outside
        // this tree, from having its permissions changed.
        if (it->is_directory(ec) && !it->is_symlink(ec)) {
            // The iterator opens this folder only on its next increment, so adding the owner's
            // rights here lets the walk enter it.
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        }
    }
    fs::remove_all(path_, ec);
}

std::string TempDir::operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
}

std::string TempDir::write(std::string_view relative, std::string_view contents) const {
    const std::string p = *this / relative;
    writeFile(p, contents);
    return p;
}

std::string TempDir::mkdirs(std::string_view relative) const {
    const std::string p = *this / relative;
    fs::create_directories(p);
    return p;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) {
        had_ = true;
        // Copied because setenv or unsetenv below may invalidate the pointer from getenv.
        old_ = old;
    }
    if (value) {
        ::setenv(name, value, 1);
    } else {
        ::unsetenv(name);
    }
}

// Objects for the same variable must end in reverse order of creation, or the value left behind is
// not the first one.
ScopedEnv::~ScopedEnv() {
    if (had_) {
        ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
        ::unsetenv(name_.c_str());
    }
}

} // namespace lumaro::test
