#pragma once

#include <QDBusConnection>
#include <QObject>
#include <optional>
#include <string>

namespace lumaro::desktop {

// One running copy per data folder. The first start holds an exclusive lock on a file in the data
// folder for as long as it runs and answers on the session bus; a later start finds the lock taken,
// asks the running copy to open its board and should then exit.
//
// The lock file names the running copy's own connection on the bus, so a second start asks exactly
// the copy that holds this data folder, even when another copy (another LUMARO_HOME) runs beside it.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.lumaro.Lumaro")

public:
    static constexpr const char* serviceName = "app.lumaro.Lumaro";
    static constexpr const char* objectPath = "/app/lumaro/Lumaro";
    static constexpr const char* interfaceName = "app.lumaro.Lumaro";

    SingleInstance(std::string dataFolder, QDBusConnection bus);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    enum class Role {
        first,  // this copy runs: it holds the lock and answers on the bus
        second, // another copy runs with this data folder: exit
        alone,  // the lock could not be made (see failure): run, unguarded
    };
    struct Start {
        Role role = Role::alone;
        bool askedFirst = false;            // second only: the running copy took the request
        std::optional<std::string> failure; // what went wrong on the way
    };
    [[nodiscard]] Start start();

public Q_SLOTS:
    // What a second start calls on the bus.
    Q_SCRIPTABLE void OpenBoard();

Q_SIGNALS:
    void openBoardRequested();

private:
    std::string lockPath_;
    std::string dataFolder_;
    QDBusConnection bus_;
    int lock_ = -1;
    bool registered_ = false;
};

} // namespace lumaro::desktop
