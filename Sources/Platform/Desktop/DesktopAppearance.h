#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QVariant>
#include <optional>

namespace lumaro::desktop {

enum class ColorScheme {
    unknown, // no desktop portal, or the user chose no preference: the palette decides
    light,
    dark,
};

// The user's appearance choices as the desktop portal's settings tell them: the colour scheme, and
// whether animations are switched off (reduce motion), each followed as the user changes it.
class DesktopAppearance final : public QObject {
    Q_OBJECT

public:
    // Reads the settings once, waiting at most `timeoutMs` for each answer, and follows their changes.
    explicit DesktopAppearance(QDBusConnection bus, int timeoutMs = 1000);

    [[nodiscard]] ColorScheme colorScheme() const { return colorScheme_; }
    // True when the desktop switched animations off, false when on; nothing when it does not say.
    [[nodiscard]] std::optional<bool> reduceMotion() const { return reduceMotion_; }

    // The meaning of one setting's value; exposed for tests.
    [[nodiscard]] static ColorScheme colorSchemeOf(const QVariant& value);
    [[nodiscard]] static std::optional<bool> reduceMotionOf(const QString& group, const QString& key,
                                                            const QVariant& value);

Q_SIGNALS:
    void colorSchemeChanged(lumaro::desktop::ColorScheme scheme);
    void reduceMotionChanged(bool reduce);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    [[nodiscard]] std::optional<QVariant> read(const QString& group, const QString& key) const;
    void apply(const QString& group, const QString& key, const QVariant& value);

    QDBusConnection bus_;
    int timeoutMs_;
    ColorScheme colorScheme_ = ColorScheme::unknown;
    std::optional<bool> reduceMotion_;
};

} // namespace lumaro::desktop
