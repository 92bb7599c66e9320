#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace lumaro {

// An ICU regular expression, compiled once and safe to share between threads. It runs over the
// characters of UTF-8 text, yet answers in the text's own bytes, so a capture can be used as part of
// a file name even when that name is not valid UTF-8 (an invalid byte reads as U+FFFD).
class Regex final {
public:
    // Throws std::invalid_argument for a pattern ICU does not accept.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    // When the pattern matches the whole text: group 0 (the text) and each capture group, as views
    // into `text`; a group that took no part in the match is empty. Otherwise nothing.
    [[nodiscard]] std::optional<std::vector<std::string_view>> matchWhole(std::string_view text) const;

private:
    struct Compiled;
    std::unique_ptr<Compiled> compiled_;
};

} // namespace lumaro
