#include "Lumaro/Launch/LogSink.h"

#include "Platform/System/Sys.h"
#include "Platform/System/UniqueFd.h"

#include <fcntl.h>

Q_LOGGING_CATEGORY(lumaroAppLog, "app.lumaro.Lumaro.app", QtInfoMsg)

namespace lumaro {

struct LogSink::Target {
    sys::UniqueFd fd;
    QLocale locale;
    QString timeFormat;
    Clock clock;
};

namespace {

// A file name may hold a line break; written as is it would start a line of its own that looks like
// an entry. Each entry stays on one line.
std::string oneLine(const std::string& message) {
    std::string line;
    line.reserve(message.size());
    for (const char c : message) {
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else {
            line += c;
        }
    }
    return line;
}

// The locale's long time format is the one with seconds; it also names the zone ("t"), which the log
// leaves out. Quoted literal text is kept as it is.
QString timeFormatWithoutZone(const QLocale& locale) {
    const QString longFormat = locale.timeFormat(QLocale::LongFormat);
    QString format;
    bool quoted = false;
    for (const QChar c : longFormat) {
        if (c == u'\'') quoted = !quoted;
        if (quoted || c != u't') format += c;
    }
    return format.simplified();
}

} // namespace

QString timeOfDay(const QTime& time, const QLocale& locale) {
    return locale.toString(time, timeFormatWithoutZone(locale));
}

LogSink::LogSink(const std::optional<std::string>& file, QLocale locale, Clock clock) {
    auto target = std::make_shared<Target>();
    target->timeFormat = timeFormatWithoutZone(locale);
    target->locale = std::move(locale);
    target->clock = clock ? std::move(clock) : Clock([] { return QTime::currentTime(); });
    if (file) {
        target->fd = sys::UniqueFd(sys::calls().open(
            file->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
    }
    target_ = std::move(target);
}

void LogSink::operator()(const std::string& message) const {
    qCDebug(lumaroAppLog, "%s", message.c_str());
    if (!target_->fd) return;
    const std::string line = target_->locale.toString(target_->clock(), target_->timeFormat).toStdString() +
                             ' ' + oneLine(message) + '\n';
    // One write, so lines from two threads never interleave in the file; O_APPEND puts it at the end.
    (void)sys::calls().write(target_->fd.get(), line.data(), line.size());
}

std::function<void(const std::string&)> LogSink::hook() const {
    return [sink = *this](const std::string& message) { sink(message); };
}

bool LogSink::writesFile() const {
    return target_->fd.valid();
}

} // namespace lumaro
