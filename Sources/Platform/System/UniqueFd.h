#pragma once

#include <utility>

namespace lumaro::sys {

// Owns one file descriptor and closes it through the system-call table. Code that must know whether
// the close succeeded (a write that has to reach the disk) calls `close()` itself and checks it.
class UniqueFd final {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    explicit operator bool() const { return valid(); }
    [[nodiscard]] int release() { return std::exchange(fd_, -1); }

    // Closes now and answers close's result (0, or -1 with errno set). Closing nothing succeeds.
    [[nodiscard]] int close();
    void reset();

private:
    int fd_ = -1;
};

} // namespace lumaro::sys
