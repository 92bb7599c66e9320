#pragma once

#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>

namespace lumaro {

// Why a file operation of the mover failed, with the path concerned and the sentence shown to the
// user. Thrown by every mover operation; safe to carry from a worker thread to the main thread.
class MoveError final : public std::exception {
public:
    enum class Case : std::uint8_t {
        sourceMissing,
        nothingToUndo,
        replaced,
        changed,
        locked,
        destinationMissing,
        driveNotConnected,
        notPermitted,
        unsafeDestination,
        noTrash,
        cancelled,
        nameTaken,
        failed,
    };

    [[nodiscard]] static MoveError sourceMissing(std::string path) {
        return {Case::sourceMissing, std::move(path)};
    }
    [[nodiscard]] static MoveError nothingToUndo(std::string path) {
        return {Case::nothingToUndo, std::move(path)};
    }
    [[nodiscard]] static MoveError replaced(std::string path) { return {Case::replaced, std::move(path)}; }
    [[nodiscard]] static MoveError changed(std::string path) { return {Case::changed, std::move(path)}; }
    [[nodiscard]] static MoveError locked(std::string path) { return {Case::locked, std::move(path)}; }
    [[nodiscard]] static MoveError destinationMissing(std::string path) {
        return {Case::destinationMissing, std::move(path)};
    }
    [[nodiscard]] static MoveError driveNotConnected(std::string path) {
        return {Case::driveNotConnected, std::move(path)};
    }
    [[nodiscard]] static MoveError notPermitted(std::string path) {
        return {Case::notPermitted, std::move(path)};
    }
    // Carries the sentence of the destination rule that refused, shown as it is.
    [[nodiscard]] static MoveError unsafeDestination(std::string sentence) {
        return {Case::unsafeDestination, std::move(sentence)};
    }
    [[nodiscard]] static MoveError noTrash(std::string path) { return {Case::noTrash, std::move(path)}; }
    [[nodiscard]] static MoveError cancelled(std::string path) { return {Case::cancelled, std::move(path)}; }
    // `path` is the taken name inside the folder that holds it.
    [[nodiscard]] static MoveError nameTaken(std::string path) { return {Case::nameTaken, std::move(path)}; }
    // `errorNumber` is the errno of the failing call.
    [[nodiscard]] static MoveError failed(std::string path, int errorNumber) {
        return {Case::failed, std::move(path), errorNumber};
    }

    // The one reading of a failed call on a file: not allowed (EPERM, EACCES, EROFS) is
    // `notPermitted`, not there (ENOENT) `sourceMissing`, anything else `failed` with the error
    // number (EIO when the call gave none). Each case carries the path its sentence is about.
    [[nodiscard]] static MoveError ofFailedCall(int errorNumber, std::string notPermittedPath,
                                                std::string missingPath, std::string failedPath);
    // The same, every case carrying `path`.
    [[nodiscard]] static MoveError ofFailedCall(int errorNumber, const std::string& path) {
        return ofFailedCall(errorNumber, path, path, path);
    }

    [[nodiscard]] Case which() const { return case_; }
    // The path concerned; for `unsafeDestination`, the sentence it carries.
    [[nodiscard]] const std::string& path() const { return path_; }
    // The errno of `failed`; 0 for the other cases.
    [[nodiscard]] int errorNumber() const { return errorNumber_; }

    // The sentence the tag, the notice or the board shows.
    [[nodiscard]] const std::string& sentence() const { return sentence_; }
    [[nodiscard]] const char* what() const noexcept override { return sentence_.c_str(); }

    bool operator==(const MoveError& other) const {
        return case_ == other.case_ && path_ == other.path_ && errorNumber_ == other.errorNumber_;
    }

private:
    MoveError(Case c, std::string path, int errorNumber = 0);

    Case case_;
    std::string path_;
    int errorNumber_;
    std::string sentence_;
};

// The case, the path, the error number and the sentence, so a failed test shows which error it got.
std::ostream& operator<<(std::ostream& out, const MoveError& error);
std::ostream& operator<<(std::ostream& out, MoveError::Case which);

} // namespace lumaro
