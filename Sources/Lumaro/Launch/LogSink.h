#pragma once

#include <QLocale>
#include <QLoggingCategory>
#include <QTime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// The shell's own lines: info and warnings by default. Debug output, which carries the model's lines
// and with them file names, appears only when switched on
// (QT_LOGGING_RULES="app.lumaro.Lumaro.app.debug=true").
Q_DECLARE_LOGGING_CATEGORY(lumaroAppLog)

namespace lumaro {

// Where the model's log lines go. They name the user's files, so by default they are written only to
// the LUMARO_LOG file, if one was given, and to the debug level of the shell's category.
class LogSink final {
public:
    using Clock = std::function<QTime()>;

    // Opens `file` once, for appending, creating it owner-only when missing. A symbolic link there is
    // not followed. A file that cannot be opened is left out without a word: the log still gets
    // every line at debug level.
    explicit LogSink(const std::optional<std::string>& file, QLocale locale = QLocale::system(),
                     Clock clock = {});

    // Writes one line: the time of day in the locale's style, a space, the message. A line that
    // cannot be written (a full disk) is dropped.
    void operator()(const std::string& message) const;
    // The same as a callback for the model's `log` hook; it keeps the file open as long as it lives.
    [[nodiscard]] std::function<void(const std::string&)> hook() const;

    [[nodiscard]] bool writesFile() const;

private:
    struct Target;
    std::shared_ptr<const Target> target_;
};

// The time of day in `locale`'s own style, with seconds and without the time zone ("14:05:09",
// "2:05:09 PM").
[[nodiscard]] QString timeOfDay(const QTime& time, const QLocale& locale);

} // namespace lumaro
