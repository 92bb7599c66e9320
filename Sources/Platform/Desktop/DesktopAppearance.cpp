/*
 * Keeps a cached colour scheme and reduce-motion choice in step with the settings portal on D-Bus.
 * The constructor subscribes to changes and then reads the starting values with blocking calls;
 * later signals go through apply, which updates the cache and emits only when a value differs.
 * Both paths decode with the same two static functions, so a first reading and a later change are
 * interpreted alike. Without a bus connection the defaults stay.
 */
#include "Platform/Desktop/DesktopAppearance.h"

#include <QDBusMessage>
#include <QDBusVariant>

namespace lumaro::desktop {
namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
// Where the desktops keep their animation switch, as their portals pass it on.
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeAnimationsKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeAnimationKey = QStringLiteral("AnimationDurationFactor");

// Values come wrapped in one variant, or two from the older Read method.
[[nodiscard]] QVariant unwrap(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

} // namespace

DesktopAppearance::DesktopAppearance(QDBusConnection bus, int timeoutMs)
    : bus_(std::move(bus)), timeoutMs_(timeoutMs) {
    if (!bus_.isConnected()) {
        return;
    }
    // The slot's argument type is looked up by name, which works only once the type is registered.
    qRegisterMetaType<QDBusVariant>();
    // Subscribed before the first read, so a change made while the reads block is still delivered
    // afterwards.
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    if (const auto value = read(appearanceGroup, colorSchemeKey)) {
        colorScheme_ = colorSchemeOf(*value);
    }
    // The first group that gives a usable answer wins, so the second is asked only when the first
    // is absent or cannot be decoded.
    for (const auto& [group, key] :
         {std::pair{gnomeInterfaceGroup, gnomeAnimationsKey}, std::pair{kdeGroup, kdeAnimationKey}}) {
        if (const auto value = read(group, key)) {
            if (const auto reduce = reduceMotionOf(group, key, *value)) {
                reduceMotion_ = reduce;
                break;
            }
        }
    }
}

ColorScheme DesktopAppearance::colorSchemeOf(const QVariant& value) {
    const QVariant plain = unwrap(value);
    bool ok = false;
    const uint number = plain.toUInt(&ok);
    if (!ok) {
        return ColorScheme::unknown;
    }
    // The numbers run opposite to the enum, where light comes before dark, so a plain cast would
    // swap them; 0 and anything above 2 mean unknown.
    switch (number) {
    case 1:
        return ColorScheme::dark;
    case 2:
        return ColorScheme::light;
    default:
        return ColorScheme::unknown;
    }
}

std::optional<bool> DesktopAppearance::reduceMotionOf(const QString& group, const QString& key,
                                                      const QVariant& value) {
    const QVariant plain = unwrap(value);
    // The setting says whether animations are on, so it is inverted: true gives false. A value of
    // another type gives nothing instead of being converted.
    if (group == gnomeInterfaceGroup && key == gnomeAnimationsKey && plain.typeId() == QMetaType::Bool) {
        return !plain.toBool();
    }
    if (group == kdeGroup && key == kdeAnimationKey) {
        bool ok = false;
        const double factor = plain.toDouble(&ok);
        if (ok) {
            return factor <= 0.0;
        }
    }
    return std::nullopt;
}

std::optional<QVariant> DesktopAppearance::read(const QString& group, const QString& key) const {
    // ReadOne is the current method; portals older than it only have Read.
    for (const auto* method : {"ReadOne", "Read"}) {
        auto message = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                      QString::fromLatin1(method));
        message << group << key;
        const QDBusMessage reply = bus_.call(message, QDBus::Block, timeoutMs_);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            return unwrap(reply.arguments().constFirst());
        }
        const QString error = reply.errorName();
        // Only an unknown method moves on to Read; a timeout is a different error, so a silent
        // portal costs one wait per setting, not two.
        if (error != QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")) {
            return std::nullopt; // no portal, or it does not know the setting
        }
    }
    return std::nullopt;
}

void DesktopAppearance::onSettingChanged(const QString& group, const QString& key,
                                         const QDBusVariant& value) {
    apply(group, key, value.variant());
}

void DesktopAppearance::apply(const QString& group, const QString& key, const QVariant& value) {
    if (group == appearanceGroup && key == colorSchemeKey) {
        const auto scheme = colorSchemeOf(value);
        if (scheme != colorScheme_) {
            // Stored before the signal, so a slot that calls colorScheme() sees the new value.
            colorScheme_ = scheme;
            emit colorSchemeChanged(scheme);
        }
        return;
    }
    // A value that cannot be decoded leaves the last known choice in place. An empty reduceMotion_
    // differs from any decoded value, so the first one is announced even when it is false.
    if (const auto reduce = reduceMotionOf(group, key, value); reduce && reduce != reduceMotion_) {
        reduceMotion_ = reduce;
        emit reduceMotionChanged(*reduce);
    }
}

} // namespace lumaro::desktop
