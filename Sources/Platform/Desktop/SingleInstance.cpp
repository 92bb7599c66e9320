/*
 * Lets one process per data folder hold a file lock and has later ones call it over D-Bus. start()
 * tries the lock without waiting: the winner keeps the descriptor, exports its slot and writes its
 * unique bus name into the file. A loser reads that name back, calls OpenBoard on it and retries
 * for a short while. The open descriptor in lock_ is what holds the lock, so it stays open until
 * the destructor.
 */
#include "Platform/Desktop/SingleInstance.h"

#include "Platform/System/FileWriting.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace lumaro::desktop {
namespace {

// A unique connection name such as ":1.42"; anything else in the file is not asked.
[[nodiscard]] bool uniqueBusName(const std::string& name) {
    if (name.size() < 2 || name.size() > 255 || name.front() != ':') {
        return false;
    }
    for (std::size_t i = 1; i < name.size(); ++i) {
        const char c = name[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) {
            return false;
        }
    }
    return true;
}

[[nodiscard]] std::string readHolder(int fd) {
    char buffer[256];
    // A failed or empty read ends as an empty name, which uniqueBusName refuses, so the caller
    // waits and reads again.
    const ssize_t count = ::pread(fd, buffer, sizeof buffer, 0);
    std::string name = count > 0 ? std::string(buffer, static_cast<std::size_t>(count)) : std::string();
    while (!name.empty() && (name.back() == '\n' || name.back() == '\0')) {
        name.pop_back();
    }
    return name;
}

} // namespace

// lockPath_ is declared before dataFolder_, so it is built before the parameter is moved from; the
// field order must stay.
SingleInstance::SingleInstance(std::string dataFolder, QDBusConnection bus)
    : lockPath_(dataFolder + "/lumaro.lock"), dataFolder_(std::move(dataFolder)), bus_(std::move(bus)) {}

SingleInstance::~SingleInstance() {
    if (registered_) {
        bus_.unregisterObject(QString::fromLatin1(objectPath));
        bus_.unregisterService(QString::fromLatin1(serviceName));
    }
    if (lock_ >= 0) {
        // Emptied first, so a start that comes now does not ask a connection that is going away.
        (void)::ftruncate(lock_, 0);
        ::close(lock_);
    }
}

SingleInstance::Start SingleInstance::start() {
    sys::makeFolders(dataFolder_, 0700);
    // A flock belongs to the open file, not the process: without O_CLOEXEC a child program could
    // inherit it and keep the folder locked after this copy ends.
    const int fd = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return {Role::alone, false, "Can't open " + lockPath_ + ": " + std::strerror(errno)};
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        lock_ = fd;
        Start result{Role::first, false, std::nullopt};
        if (!bus_.isConnected()) {
            result.failure = "No session bus: a second start can't reach this one";
            return result;
        }
        // Exported before the name goes into the lock file, so whoever reads the name finds an
        // object to call.
        registered_ = bus_.registerObject(QString::fromLatin1(objectPath), QString::fromLatin1(interfaceName),
                                          this, QDBusConnection::ExportScriptableSlots);
        // The well-known name is for people and scripts; another copy may hold it for another data
        // folder, and the lock file is what a second start follows.
        (void)bus_.registerService(QString::fromLatin1(serviceName));
        const std::string holder = bus_.baseService().toStdString() + "\n";
        // Emptied first because a shorter name would leave the tail of a longer one: ":1.7"
        // written over ":1.142" would leave a stray "2" on a second line, and uniqueBusName
        // refuses the newline.
        if (::ftruncate(fd, 0) != 0 || !sys::writeAllAt(fd, holder, 0)) {
            result.failure = "Can't write " + lockPath_ + ": " + std::strerror(errno);
        }
        return result;
    }
    // Kept at once, since close may change errno.
    const int error = errno;
    if (error != EWOULDBLOCK) {
        ::close(fd);
        return {Role::alone, false, "Can't lock " + lockPath_ + ": " + std::strerror(error)};
    }

    // The running copy writes its name just after it takes the lock; give it a moment.
    Start result{Role::second, false, std::nullopt};
    QElapsedTimer clock;
    clock.start();
    while (true) {
        const std::string holder = readHolder(fd);
        if (uniqueBusName(holder) && bus_.isConnected()) {
            auto call = QDBusMessage::createMethodCall(
                QString::fromStdString(holder), QString::fromLatin1(objectPath),
                QString::fromLatin1(interfaceName), QStringLiteral("OpenBoard"));
            const QDBusMessage reply = bus_.call(call, QDBus::BlockWithGui, 5000);
            if (reply.type() == QDBusMessage::ReplyMessage) {
                result.askedFirst = true;
                break;
            }
            result.failure = reply.errorMessage().toStdString();
        } else if (!bus_.isConnected()) {
            result.failure = "No session bus to reach the running copy";
            break;
        }
        // Quick errors are retried every 50 ms for about 2 seconds. A call that used up its own
        // 5000 ms is already past this limit and is not repeated.
        if (clock.elapsed() > 2000) {
            if (!result.failure) {
                result.failure = "The running copy did not say where it can be reached";
            }
            break;
        }
        QThread::msleep(50);
    }
    ::close(fd);
    return result;
}

void SingleInstance::OpenBoard() {
    emit openBoardRequested();
}

} // namespace lumaro::desktop
