#include "platform/DesktopAppearance.h"
#include "support/FakeSettingsPortal.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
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
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
    ASSERT_TRUE(server.isConnected());
    ASSERT_TRUE(client.isConnected());

    // Before the portal exists: fallback, and no failure.
    {
        DesktopAppearance absent(client);
        settle(client);
        EXPECT_FALSE(absent.reducedMotion());
        EXPECT_EQ(absent.scheme(), DesktopAppearance::schemeFrom({}, QGuiApplication::palette()));
    }

    test::FakeSettingsPortal portal;
    portal.settings[{DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey}] = QVariant(1u);
    portal.settings[{DesktopAppearance::kInterfaceNamespace, DesktopAppearance::kAnimationsKey}] = QVariant(false);
    ASSERT_TRUE(portal.serve(server));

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

    const int before = changes;
    portal.change(DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey, QVariant(2u));
    ASSERT_TRUE(test::spinUntil([&] { return appearance.scheme() == ColorScheme::light; }));
    portal.change(DesktopAppearance::kInterfaceNamespace, DesktopAppearance::kAnimationsKey, QVariant(true));
    ASSERT_TRUE(test::spinUntil([&] { return !appearance.reducedMotion(); }));
    // A setting nobody reads changes nothing.
    portal.change(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("gtk-theme"),
                  QVariant(QStringLiteral("x")));
    portal.change(DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey, QVariant(2u));
    settle(client);
    EXPECT_EQ(changes, before + 2);

    // A portal that lacks a setting leaves its fallback in place.
    portal.settings.clear();
    DesktopAppearance bare(client);
    settle(client);
    EXPECT_FALSE(bare.reducedMotion());
}

// The answer to the first read and a switch told right after it can reach the program in either order: the switch
// is the newer, whatever came first.
TEST(DesktopAppearance, ASwitchToldAfterTheAnswerToAReadIsNotUndoneByIt) {
    test::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
    test::FakeSettingsPortal portal;
    ASSERT_TRUE(portal.serve(server));
    for (const auto& [before, after, scheme] :
         {std::tuple{2u, 1u, ColorScheme::dark}, std::tuple{1u, 2u, ColorScheme::light}}) {
        portal.settings[{DesktopAppearance::kAppearanceNamespace, DesktopAppearance::kColorSchemeKey}] = before;
        portal.switchBeforeAnswering = QVariant(after);
        DesktopAppearance appearance(client);
        ASSERT_TRUE(test::spinUntil([&] { return !portal.switchBeforeAnswering; }));
        settle(client);
        EXPECT_EQ(appearance.scheme(), scheme) << "preferred " << before << " then " << after;
    }
}

} // namespace
} // namespace ombrix
