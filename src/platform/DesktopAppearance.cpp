#include "platform/DesktopAppearance.h"

#include "platform/SystemLog.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QEvent>
#include <QGuiApplication>

namespace ombrix {

DesktopAppearance::DesktopAppearance(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)), m_platformPalette(QGuiApplication::palette()) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installEventFilter(this);
    if (!m_bus.isConnected())
        return;
    // Qt finds the slot's argument types by their names, and a type has a name only once it is registered: at
    // start, before anything else of the program has met a D-Bus variant, the subscription would be refused.
    qRegisterMetaType<QDBusVariant>();
    if (!m_bus.connect(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("SettingChanged"), this,
                       SLOT(settingChanged(QString, QString, QDBusVariant))))
        SystemLog::write(QStringLiteral("ombrix: the desktop's switch between dark and light is read at start only"));
    read(kAppearanceNamespace, kColorSchemeKey);
    read(kInterfaceNamespace, kAnimationsKey);
}

ColorScheme DesktopAppearance::scheme() const { return schemeFrom(m_colorScheme, m_platformPalette); }

bool DesktopAppearance::reducedMotion() const { return reducedMotionFrom(m_enableAnimations); }

namespace {

// The portal's stated preference: 1 prefers dark, 2 prefers light, anything else states none.
std::optional<ColorScheme> preferred(const QVariant& portalColorScheme) {
    bool known = false;
    const uint preference = DesktopAppearance::unwrapped(portalColorScheme).toUInt(&known);
    if (known && preference == 1)
        return ColorScheme::dark;
    if (known && preference == 2)
        return ColorScheme::light;
    return std::nullopt;
}

} // namespace

ColorScheme DesktopAppearance::schemeFrom(const QVariant& portalColorScheme, const QPalette& palette) {
    if (const std::optional<ColorScheme> preference = preferred(portalColorScheme))
        return *preference;
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    return window < text ? ColorScheme::dark : ColorScheme::light;
}

bool DesktopAppearance::reducedMotionFrom(const QVariant& enableAnimations) {
    const QVariant value = unwrapped(enableAnimations);
    if (value.typeId() != QMetaType::Bool)
        return false;
    return !value.toBool();
}

QVariant DesktopAppearance::unwrapped(QVariant value) {
    // The older Read method wraps the value twice; a few rounds cover any backend.
    for (int round = 0; round < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++round)
        value = value.value<QDBusVariant>().variant();
    return value;
}

void DesktopAppearance::read(const QString& group, const QString& key) {
    // Read rather than ReadOne: every version of the portal answers it.
    QDBusMessage message =
        QDBusMessage::createMethodCall(kPortalService, kPortalPath, kSettingsInterface, QStringLiteral("Read"));
    message << group << key;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // No portal, or no such setting: the fallback stands.
        if (reply.isError())
            return;
        // Qt may hand over a switch the portal sent after this answer before the answer itself: the value it
        // brought is the newer one.
        if (m_heard.contains(group + QLatin1Char('\n') + key))
            return;
        take(group, key, reply.value().variant());
    });
}

bool DesktopAppearance::eventFilter(QObject* watched, QEvent* event) {
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        paletteChanged();
    return QObject::eventFilter(watched, event);
}

void DesktopAppearance::paletteChanged() {
    if (preferred(m_colorScheme))
        return;
    const ColorScheme before = scheme();
    m_platformPalette = QGuiApplication::palette();
    if (scheme() != before)
        emit changed();
}

void DesktopAppearance::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    m_heard.insert(group + QLatin1Char('\n') + key);
    take(group, key, value.variant());
}

void DesktopAppearance::take(const QString& group, const QString& key, const QVariant& value) {
    const QVariant plain = unwrapped(value);
    if (group == kAppearanceNamespace && key == kColorSchemeKey) {
        if (plain == m_colorScheme)
            return;
        m_colorScheme = plain;
    } else if (group == kInterfaceNamespace && key == kAnimationsKey) {
        if (plain == m_enableAnimations)
            return;
        m_enableAnimations = plain;
    } else {
        return;
    }
    emit changed();
}

} // namespace ombrix
