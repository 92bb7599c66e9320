#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <memory>

namespace lumaro::test {

// A session bus of the test's own, so tests never talk to (or take names on) the user's bus.
class PrivateBus final {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    [[nodiscard]] bool running() const { return !address_.isEmpty(); }
    // Another connection to the bus each time, as separate programs have.
    [[nodiscard]] QDBusConnection connect();

private:
    std::unique_ptr<QProcess> daemon_;
    QString address_;
    QStringList names_;
};

} // namespace lumaro::test
