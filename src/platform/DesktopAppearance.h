#pragma once

#include "platform/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>
#include <QPalette>
#include <QSet>
#include <QVariant>

#include <optional>

namespace ombrix {

// The desktop's appearance (dark or light) and its wish for reduced motion, read from the desktop portal's
// settings and followed as they change. The portal is asked without blocking; until it answers, and on desktops
// without one, the appearance is the one of the application's palette, as the platform gave it at start and as the
// desktop replaces it while the program runs (a platform theme that follows the desktop's colours sets the
// application's palette anew); motion stays on. The program puts its own palette for the scheme in place, which
// reads as that same scheme and so changes nothing; while the portal states a preference, palettes decide nothing.
class DesktopAppearance : public QObject {
    Q_OBJECT

public:
    static inline const QString kPortalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString kPortalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString kSettingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
    static inline const QString kAppearanceNamespace = QStringLiteral("org.freedesktop.appearance");
    static inline const QString kColorSchemeKey = QStringLiteral("color-scheme");
    static inline const QString kInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString kAnimationsKey = QStringLiteral("enable-animations");

    explicit DesktopAppearance(QDBusConnection bus = QDBusConnection::sessionBus(), QObject* parent = nullptr);

    ColorScheme scheme() const;
    bool reducedMotion() const;

    // The portal's color-scheme (1 prefers dark, 2 prefers light, 0 or anything else no preference) decides;
    // without a preference the palette does: a window colour darker than the text colour is a dark appearance.
    static ColorScheme schemeFrom(const QVariant& portalColorScheme, const QPalette& palette);
    // Reduced motion is asked when the desktop turned animations off.
    static bool reducedMotionFrom(const QVariant& enableAnimations);
    // A settings value as the portal sends it, without the variants it may be wrapped in.
    static QVariant unwrapped(QVariant value);

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& group, const QString& key);
    void take(const QString& group, const QString& key, const QVariant& value);
    void paletteChanged();

    QDBusConnection m_bus;
    QPalette m_platformPalette;
    QVariant m_colorScheme;
    QVariant m_enableAnimations;
    // The settings whose switch the portal has told (group and key): a read's answer handed over later is older.
    QSet<QString> m_heard;
};

} // namespace ombrix
