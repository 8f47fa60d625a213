#include "platform/DesktopAppearance.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>

#include <tuple>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

QVariant wrapped(const QVariant& value) { return QVariant::fromValue(QDBusVariant(value)); }

QPalette paletteOf(QColor window, QColor text) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    return palette;
}

TEST(DesktopAppearance, ThePortalPreferenceDecidesAndThePaletteStandsInForNone) {
    const QPalette lightPalette = paletteOf(QColor(0xF0F0F0), Qt::black);
    const QPalette darkPalette = paletteOf(QColor(0x202020), QColor(0xEEEEEE));
    struct Row {
        const char* what;
        QVariant portal;
        QPalette palette;
        ColorScheme expected;
    };
    const Row rows[] = {
        {"prefers dark", QVariant(1u), lightPalette, ColorScheme::dark},
        {"prefers light", QVariant(2u), darkPalette, ColorScheme::light},
        {"doubly wrapped dark", wrapped(wrapped(QVariant(1u))), lightPalette, ColorScheme::dark},
        {"no preference, dark palette", QVariant(0u), darkPalette, ColorScheme::dark},
        {"no preference, light palette", QVariant(0u), lightPalette, ColorScheme::light},
        {"no portal, dark palette", QVariant(), darkPalette, ColorScheme::dark},
        {"unknown value", QVariant(9u), lightPalette, ColorScheme::light},
        {"not a number", QVariant(QStringLiteral("dark")), lightPalette, ColorScheme::light},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DesktopAppearance::schemeFrom(row.portal, row.palette), row.expected) << row.what;
}

// Without a portal the application's palette decides: the one the platform gave at start, and the one a platform
// theme that follows the desktop puts in place while the program runs. The program's own palette for the scheme in
// force reads as that same scheme and changes nothing.
TEST(DesktopAppearance, WithoutAPortalAPaletteChangeWhileRunningIsReadAgain) {
    const QPalette start = QGuiApplication::palette();
    const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(start); });
    const QPalette light = paletteOf(QColor(0xF0F0F0), Qt::black);
    const QPalette dark = paletteOf(QColor(0x202020), Qt::white);
    for (const auto& [what, first, later, ownLater] :
         {std::tuple{"light, then dark", light, dark, paletteOf(QColor(0x2A2630), QColor(0xEEEEEE))},
          std::tuple{"dark, then light", dark, light, paletteOf(QColor(0xF6F4F2), QColor(0x202020))}}) {
        SCOPED_TRACE(what);
        QGuiApplication::setPalette(first);
        const DesktopAppearance appearance(QDBusConnection(QStringLiteral("ombrix-no-bus")));
        int changes = 0;
        QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
        EXPECT_EQ(appearance.scheme(), DesktopAppearance::schemeFrom({}, first));
        // The desktop's colours change while the program runs.
        QGuiApplication::setPalette(later);
        EXPECT_EQ(appearance.scheme(), DesktopAppearance::schemeFrom({}, later));
        EXPECT_EQ(changes, 1);
        // The program then puts its own palette of that scheme in place.
        QGuiApplication::setPalette(ownLater);
        EXPECT_EQ(appearance.scheme(), DesktopAppearance::schemeFrom({}, later));
        EXPECT_EQ(changes, 1);
    }
}

TEST(DesktopAppearance, ReducedMotionOnlyWhenAnimationsAreTurnedOff) {
    struct Row {
        QVariant enableAnimations;
        bool reduced;
    };
    const Row rows[] = {
        {QVariant(false), true},
        {wrapped(QVariant(false)), true},
        {wrapped(wrapped(QVariant(false))), true},
        {QVariant(true), false},
        {QVariant(), false},
        {QVariant(0u), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(DesktopAppearance::reducedMotionFrom(row.enableAnimations), row.reduced);
}

// A settings portal on a private bus: answers Read from its table and announces changes.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    QMap<QPair<QString, QString>, QVariant> settings;

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message) {
        const auto found = settings.constFind({group, key});
        if (found == settings.constEnd()) {
            message.setDelayedReply(true);
            m_bus->send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                 QStringLiteral("Requested setting not found")));
            return {};
        }
        // The older Read method wraps the value in a second variant.
        return QDBusVariant(QVariant::fromValue(QDBusVariant(*found)));
    }

public:
    QDBusConnection* m_bus = nullptr;
};

// A private session bus, so the test neither needs nor disturbs the machine's own.
class PrivateBus {
public:
    PrivateBus() {
        m_daemon.start(QStringLiteral("dbus-daemon"),
                       {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
        if (!m_daemon.waitForStarted(5000) || !m_daemon.waitForReadyRead(5000))
            return;
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        for (const QString& name : m_names)
            QDBusConnection::disconnectFromBus(name);
        m_daemon.terminate();
        m_daemon.waitForFinished(5000);
    }
    QDBusConnection connect(const QString& name) {
        m_names.append(name);
        return QDBusConnection::connectToBus(m_address, name);
    }
    bool ready() const { return !m_address.isEmpty(); }

private:
    QProcess m_daemon;
    QString m_address;
    QStringList m_names;
};

// Runs the event loop until a call from `client` to the portal has come back. The bus keeps the order of what one
// connection sends and of what it delivers to one connection: by then every answer to a call made before, and every
// signal the portal sent before, has reached `client` and been handled. Without a portal the bus itself answers.
void settle(const QDBusConnection& client) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(DesktopAppearance::kPortalService, DesktopAppearance::kPortalPath,
                                       DesktopAppearance::kSettingsInterface, QStringLiteral("Read"));
    call << QStringLiteral("test.settle") << QStringLiteral("settle");
    QDBusPendingCallWatcher watcher(client.asyncCall(call));
    bool back = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&back] { back = true; });
    ASSERT_TRUE(test::spinUntil([&] { return back; }));
}

TEST(DesktopAppearance, ReadsThePortalWithoutBlockingAndFollowsItsChanges) {
    PrivateBus bus;
    ASSERT_TRUE(bus.ready());
    QDBusConnection server = bus.connect(QStringLiteral("portal"));
    QDBusConnection client = bus.connect(QStringLiteral("client"));
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(client.isConnected());

    // Before the portal exists: fallback, and no failure.
    {
        DesktopAppearance absent(client);
        settle(client);
        EXPECT_FALSE(absent.reducedMotion());
        EXPECT_EQ(absent.scheme(), DesktopAppearance::schemeFrom({}, QGuiApplication::palette()));
    }

    FakePortal portal;
    portal.m_bus = &server;
    portal.settings[{DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey}] = QVariant(1u);
    portal.settings[{DesktopAppearance::kInterfaceNamespace, DesktopAppearance::kAnimationsKey}] = QVariant(false);
    ASSERT_TRUE(server.registerObject(DesktopAppearance::kPortalPath, &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(server.registerService(DesktopAppearance::kPortalService));

    DesktopAppearance appearance(client);
    int changes = 0;
    QObject::connect(&appearance, &DesktopAppearance::changed, [&] { ++changes; });
    ASSERT_TRUE(
        test::spinUntil([&] { return appearance.scheme() == ColorScheme::dark && appearance.reducedMotion(); }));
    // While the portal states a preference, a palette decides nothing.
    {
        const QPalette start = QGuiApplication::palette();
        const auto restore = qScopeGuard([&] { QGuiApplication::setPalette(start); });
        const int told = changes;
        QGuiApplication::setPalette(paletteOf(QColor(0xF0F0F0), Qt::black));
        EXPECT_EQ(appearance.scheme(), ColorScheme::dark);
        EXPECT_EQ(changes, told);
    }

    auto announce = [&](const QString& group, const QString& key, const QVariant& value) {
        QDBusMessage signal = QDBusMessage::createSignal(
            DesktopAppearance::kPortalPath, DesktopAppearance::kSettingsInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        server.send(signal);
    };
    const int before = changes;
    announce(DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey, QVariant(2u));
    ASSERT_TRUE(test::spinUntil([&] { return appearance.scheme() == ColorScheme::light; }));
    announce(DesktopAppearance::kInterfaceNamespace, DesktopAppearance::kAnimationsKey, QVariant(true));
    ASSERT_TRUE(test::spinUntil([&] { return !appearance.reducedMotion(); }));
    // A setting nobody reads changes nothing.
    announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"), QVariant(QStringLiteral("x")));
    announce(DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey, QVariant(2u));
    settle(client);
    EXPECT_EQ(changes, before + 2);

    // A portal that lacks a setting leaves its fallback in place.
    portal.settings.clear();
    DesktopAppearance bare(client);
    settle(client);
    EXPECT_FALSE(bare.reducedMotion());
}

} // namespace
} // namespace ombrix

#include "DesktopAppearanceTest.moc"
