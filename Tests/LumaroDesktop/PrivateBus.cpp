/*
 * Starts a dbus-daemon child process with its own configuration and hands out separately named
 * connections to it. The address stays empty when the daemon is absent, does not start or prints
 * nothing in time, and running() reads just that. The destructor closes the connections before it
 * kills the daemon.
 */
#include "PrivateBus.h"

#include "QtApp.h"
#include "Support/TempDir.h"

#include <QStandardPaths>

namespace lumaro::test {

PrivateBus::PrivateBus() {
    qtApp();
    const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
    if (program.isEmpty()) {
        return;
    }
    makeFolders(testRoot());
    const std::string config = testRoot() + "/private-bus.conf";
    writeFile(config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                      " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                      "<busconfig><type>session</type><listen>unix:tmpdir=" +
                          testRoot() +
                          "</listen><auth>EXTERNAL</auth>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
    daemon_ = std::make_unique<QProcess>();
    // With --nofork the daemon stays this QProcess's own child, so kill() in the destructor ends
    // it. The socket name is picked by the daemon, so its address is known only from the line it
    // prints.
    daemon_->start(program, {QStringLiteral("--config-file=") + QString::fromStdString(config),
                             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
    if (!daemon_->waitForStarted(5000)) {
        return;
    }
    runUntil([&] { return daemon_->canReadLine(); });
    address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
}

PrivateBus::~PrivateBus() {
    for (const auto& name : names_) {
        QDBusConnection::disconnectFromBus(name);
    }
    if (daemon_) {
        daemon_->kill();
        daemon_->waitForFinished(5000);
    }
}

QDBusConnection PrivateBus::connect() {
    // Qt hands back the existing connection when a name is reused. The serial is static, so names
    // also differ between two buses in one process.
    static int serial = 0;
    const QString name = QStringLiteral("private-bus-%1").arg(++serial);
    names_.push_back(name);
    return QDBusConnection::connectToBus(address_, name);
}

} // namespace lumaro::test
