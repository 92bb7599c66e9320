/*
 * Checks that DesktopAppearance reads the color scheme and the wish for less motion from the
 * settings portal over D-Bus, and follows later change signals. Fixture tests use a private bus,
 * on which a fake portal may or may not be offered. Order matters: offerPortal comes first, then
 * the portal's values are set, and readAppearance last, because it hands the portal to another
 * thread and the test must not touch those values afterwards. changeSetting only sends the signal
 * and leaves the stored values as they were.
 */
#include "Platform/Desktop/DesktopAppearance.h"
#include "PrivateBus.h"
#include "QtApp.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMap>
#include <QThread>
#include <gtest/gtest.h>

namespace lumaro::desktop {
namespace {

// The portal's settings, as a desktop offers them.
class FakePortal final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QMap<QString, QVariant> values; // "group key" → value
    // When false, ReadOne answers with the error of a portal that lacks the method, so the reader
    // has to turn to Read.
    bool hasReadOne = true;

public slots:
    Q_SCRIPTABLE QDBusVariant ReadOne(const QString& group, const QString& key, const QDBusMessage& message) {
        if (!hasReadOne) {
            sendError(message, QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"));
            return {};
        }
        return lookUp(group, key, message);
    }
    // The older method wraps the value in one more variant.
    Q_SCRIPTABLE QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        return QDBusVariant(QVariant::fromValue(lookUp(group, key, message)));
    }

private:
    // For a missing key this sends the error itself; the empty variant it then returns goes no
    // further, because sendError has marked the reply as delayed.
    QDBusVariant lookUp(const QString& group, const QString& key, const QDBusMessage& message) {
        const auto it = values.find(group + ' ' + key);
        if (it == values.end()) {
            sendError(message, QStringLiteral("org.freedesktop.portal.Error.NotFound"));
            return {};
        }
        return QDBusVariant(*it);
    }
    void sendError(const QDBusMessage& message, const QString& name) {
        // Tells Qt not to send the slot's return value. Without it the caller would be sent an
        // ordinary reply besides the error.
        message.setDelayedReply(true);
        connection.send(message.createErrorReply(name, QStringLiteral("no")));
    }

public:
    // offerPortal sets this before registering the object, so error replies leave by the
    // connection the call came in on.
    QDBusConnection connection{QString()};
};

class Appearance : public ::testing::Test {
protected:
    // Skipping here also keeps the test body from running, so the tests can count on a bus.
    void SetUp() override {
        if (!bus.running()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    void offerPortal() {
        portal.connection = bus.connect();
        // The object is registered before the name, so whoever sees the name appear can already
        // call it.
        ASSERT_TRUE(portal.connection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                     &portal, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(portal.connection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
    }

    // The thread must have ended before the members are destroyed: portal lives on it, and Qt
    // aborts when a running QThread is destroyed. For a thread never started, as after a skip,
    // both calls return at once.
    void TearDown() override {
        portalThread.quit();
        portalThread.wait();
    }

    // The portal answers from a thread of its own, as another program would while this one waits.
    std::unique_ptr<DesktopAppearance> readAppearance() {
        // An object can be moved only from the thread it belongs to, so this can be done just once
        // per test.
        portal.moveToThread(&portalThread);
        portalThread.start();
        return std::make_unique<DesktopAppearance>(bus.connect(), 3000);
    }

    void changeSetting(const QString& group, const QString& key, const QVariant& value) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                                 QStringLiteral("org.freedesktop.portal.Settings"),
                                                 QStringLiteral("SettingChanged"));
        // The signal's third argument is a D-Bus variant. Passing the bare value would send its
        // inner type and change the signature.
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        ASSERT_TRUE(portal.connection.send(signal));
    }

    test::PrivateBus bus;
    QThread portalThread;
    FakePortal portal;
};

TEST(ColorSchemeValue, FollowsThePortalsNumbers) {
    EXPECT_EQ(DesktopAppearance::colorSchemeOf(QVariant(0U)), ColorScheme::unknown); // no preference
    EXPECT_EQ(DesktopAppearance::colorSchemeOf(QVariant(1U)), ColorScheme::dark);
    EXPECT_EQ(DesktopAppearance::colorSchemeOf(QVariant(2U)), ColorScheme::light);
    // A number outside the known ones and a value of the wrong type both give unknown; neither is
    // an error.
    EXPECT_EQ(DesktopAppearance::colorSchemeOf(QVariant(7U)), ColorScheme::unknown);
    EXPECT_EQ(DesktopAppearance::colorSchemeOf(QVariant(QStringLiteral("dark"))), ColorScheme::unknown);
}

TEST_F(Appearance, WithoutAPortalEverythingIsUnknown) {
    const auto appearance = readAppearance();
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::unknown);
    // No value is not the same as false, which would say that animations are wanted.
    EXPECT_EQ(appearance->reduceMotion(), std::nullopt);
}

TEST_F(Appearance, ReadsTheSchemeAndTheAnimationSwitchAndFollowsTheirChanges) {
    offerPortal();
    portal.values[QStringLiteral("org.freedesktop.appearance color-scheme")] = QVariant(1U);
    // The sense is reversed: animations switched off here means reduceMotion is true.
    portal.values[QStringLiteral("org.gnome.desktop.interface enable-animations")] = QVariant(false);
    const auto appearance = readAppearance();
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::dark);
    EXPECT_EQ(appearance->reduceMotion(), true);

    // Connected after the first read, so the initial dark is not recorded. The single light at the
    // end also shows that the animation change does not announce a new color scheme.
    std::vector<ColorScheme> schemes;
    QObject::connect(appearance.get(), &DesktopAppearance::colorSchemeChanged,
                     [&](ColorScheme scheme) { schemes.push_back(scheme); });
    changeSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(2U));
    EXPECT_TRUE(test::runUntil([&] { return appearance->colorScheme() == ColorScheme::light; }));
    changeSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                  QVariant(true));
    EXPECT_TRUE(test::runUntil([&] { return appearance->reduceMotion() == false; }));
    EXPECT_EQ(schemes, std::vector<ColorScheme>{ColorScheme::light});
}

TEST_F(Appearance, AnOlderPortalIsReadThroughItsOlderMethod) {
    offerPortal();
    portal.hasReadOne = false;
    portal.values[QStringLiteral("org.freedesktop.appearance color-scheme")] = QVariant(2U);
    // The GNOME switch is not set here and answers NotFound, so this factor decides; animations
    // lasting zero times their length count as reduced motion.
    portal.values[QStringLiteral("org.kde.kdeglobals.KDE AnimationDurationFactor")] = QVariant(0.0);
    const auto appearance = readAppearance();
    ASSERT_NE(appearance, nullptr);
    EXPECT_EQ(appearance->colorScheme(), ColorScheme::light);
    EXPECT_EQ(appearance->reduceMotion(), true);
}

} // namespace
} // namespace lumaro::desktop

#include "DesktopAppearanceTests.moc"
