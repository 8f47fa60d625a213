#include "desktop/DesktopPopover.h"
#include "desktop/DesktopSession.h"
#include "desktop/PlayedDock.h"
#include "desktop/PlayedXSettings.h"
#include "platform/XcbAtom.h"
#include "support/CachingMenuHost.h"
#include "support/HostProgramClick.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <xcb/xcb.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DesktopSession;
using test::XDisplay;

// Bounds that only a hang reaches: on two cores shared with other work, a sanitized program takes seconds to answer.
constexpr auto kShows = 60s;
// The process XFCE's panel runs its status tray in.
const QString kXfceTray = QStringLiteral("panel-2-systray");

// The labels of a menu's entries that carry a check mark at its top level, and of those that carry a key anywhere
// in it (some sections fold into submenus).
struct TopMarks {
    QStringList checked;
    QStringList keyed;
};

void keyedIn(const ExportedMenuNode& menu, QStringList& keyed) {
    for (const ExportedMenuNode& entry : menu.children) {
        if (entry.properties.contains(QStringLiteral("shortcut")))
            keyed << entry.properties.value(QStringLiteral("label")).toString();
        keyedIn(entry, keyed);
    }
}

TopMarks topMarks(const ExportedMenuNode& menu) {
    TopMarks marks;
    for (const ExportedMenuNode& entry : menu.children)
        if (entry.properties.contains(QStringLiteral("toggle-type")))
            marks.checked << entry.properties.value(QStringLiteral("label")).toString();
    keyedIn(menu, marks.keyed);
    return marks;
}

bool holds(const ExportedMenuNode& menu, const QString& label) {
    return std::any_of(menu.children.begin(), menu.children.end(), [&](const ExportedMenuNode& entry) {
        return entry.properties.value(QStringLiteral("label")).toString() == label;
    });
}

// The picture once the menu has drawn itself over the black desktop.
void shootOnceDrawn(DesktopSession& session, const XDisplay::Window& menu, const QString& name) {
    test::spinUntil(
        [&] {
            const QList<quint32> middle = session.x().pixels(QRect(menu.frame.center(), QSize(1, 1)));
            return !middle.isEmpty() && middle.first() != 0;
        },
        kShows);
    session.shoot(name);
}

// On a Wayland panel under XWayland the X server's pointer is not where the click was: the StatusNotifier host says
// where, and what opens from the icon opens beside that point, below it at the top of the screen and above it at the
// bottom, with the pointer resting elsewhere.
void checkTheHostsPoint(DesktopSession& session, const QString& item) {
    const QRect screen = session.x().screen();
    const QRect area = session.x().workArea();
    session.pointAt(screen.center());
    const struct {
        const char* method;
        QPoint at;
        bool below;
    } clicks[] = {
        {"Activate", QPoint(screen.right() - 20, 10), true},
        {"ContextMenu", QPoint(screen.right() - 20, screen.bottom() - 10), false},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(click.method);
        session.watcher().click(item, click.method, click.at.x(), click.at.y());
        std::optional<XDisplay::Window> menu;
        ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kShows))
            << session.log().toStdString();
        EXPECT_TRUE(area.contains(menu->frame));
        EXPECT_FALSE(menu->frame.contains(click.at)) << "never over the icon";
        if (click.below)
            EXPECT_GT(menu->frame.top(), click.at.y());
        else
            EXPECT_LT(menu->frame.bottom(), click.at.y());
        // Beside the point, not around the pointer in the middle of the screen.
        EXPECT_LE(std::abs(menu->frame.right() - click.at.x()), menu->frame.width()) << "beside the click";
        shootOnceDrawn(session, *menu, QStringLiteral("host-point-") + QString::fromLatin1(click.method));
        session.watcher().click(item, click.method, click.at.x(), click.at.y());
        EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows)) << "a second click closes it";
    }
}

// waybar (before 0.9.23) gives the click's position inside its own widget, here (3, 4) for an icon far to the right:
// taken for the screen's, the menu would open in the screen's top-left corner. On this X11 desktop the pointer
// stands for it instead. The call comes from a program named as waybar is: dbus-send under that name.
void checkWaybarsWidgetPoint(DesktopSession& session, const QString& item) {
    SCOPED_TRACE("waybar's point inside its widget");
    const QRect screen = session.x().screen();
    const QPoint pointer(screen.right() - 40, screen.bottom() - 12);
    session.pointAt(pointer);
    const auto click = [&] {
        EXPECT_EQ(test::clickAsHost(QStringLiteral("waybar"), session.busAddress(), item, QStringLiteral("Activate"),
                                    QPoint(3, 4)),
                  QString());
    };
    click();
    std::optional<XDisplay::Window> menu;
    ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kShows))
        << session.log().toStdString();
    EXPECT_LT(menu->frame.bottom(), pointer.y()) << "above the pointer at the bottom";
    EXPECT_LE(std::abs(menu->frame.right() - pointer.x()), menu->frame.width()) << "beside the pointer";
    EXPECT_GT(menu->frame.left(), screen.width() / 2) << "not in the top-left corner";
    shootOnceDrawn(session, *menu, QStringLiteral("host-point-waybar"));
    click();
    EXPECT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows)) << "a second click closes it";
}

// A host that keeps a copy of the menu from the item's first moment (GNOME's AppIndicator extension) still shows the
// menu as it is once the program's frames have changed it: the waiting session in its section, and check marks and
// keys only on the entries that have them.
void checkACachingHost(test::CachingMenuHost& host) {
    SCOPED_TRACE("the menu a caching host keeps");
    // The waiting session's toast is gone 2.6 s after it came, which a loaded machine may take to reach this point:
    // what stays is the menu the program exports.
    ASSERT_TRUE(test::spinUntil(
        [&] {
            const std::optional<ExportedMenuNode> exported = host.fetch();
            return exported && holds(*exported, QStringLiteral("Waiting on You"));
        },
        kShows))
        << "the waiting session came";
    ASSERT_TRUE(host.aboutToShow(0).has_value());
    ASSERT_TRUE(host.settle());
    const std::optional<ExportedMenuNode> fresh = host.fetch();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(host.copy(), *fresh);
    EXPECT_TRUE(holds(host.copy(), QStringLiteral("Waiting on You")));
    const TopMarks marks = topMarks(host.copy());
    const QStringList switches{"Automatic Updates", "Sound", "Automatic Rotation", "Notifications"};
    for (const QString& label : marks.checked)
        EXPECT_TRUE(switches.contains(label)) << label.toStdString() << " carries a check mark";
    EXPECT_TRUE(marks.checked.contains("Sound"));
    EXPECT_EQ(marks.keyed, QStringList({"Refresh Accounts", "Settings…", "Quit Ombrix"}));
}

// The tests' frames, with a fresh session that asks every four seconds for two minutes in place of the one: each
// makes a toast, so one shows soon after any click, beside the place that click gave.
QByteArray askingEveryFewSeconds() {
    nlohmann::json frames =
        nlohmann::json::parse(test::readFixture(QStringLiteral("desktop/frames.json")).toStdString());
    const nlohmann::json asking = frames.back();
    frames.erase(frames.end() - 1);
    for (int i = 0; i < 30; ++i) {
        nlohmann::json step = asking;
        step["after"] = 2000 + 4000 * i;
        step["frame"]["sessions"][0]["id"] = "desk-wait-" + std::to_string(i);
        step["frame"]["sessions"][0]["session"] = "desk-session-" + std::to_string(i);
        frames.push_back(step);
    }
    return QByteArray::fromStdString(frames.dump());
}

// A window that opens from the icon, against the point the host gave, both in the X server's pixels: on the panel's
// side of it, its near edge `gap` points away (give or take a point's rounding) from the point, or from the panel's
// edge where the panel reserves its strip of `area`, and across it.
void expectBesidePoint(const QRect& window, const QPoint& at, const QRect& area, bool below, double gap, double scale) {
    const double slack = 2 * scale + 1;
    EXPECT_FALSE(window.contains(at)) << "never over the icon";
    // The panel's nearest row: the clicked one, or the panel's last row before the free area.
    const int edge = below ? std::max(at.y(), area.top() - 1) : std::min(at.y(), area.bottom() + 1);
    const int away = below ? window.top() - edge : edge - window.bottom();
    EXPECT_GT(away, 0) << (below ? "below the icon" : "above the icon");
    EXPECT_LE(away, gap * scale + slack) << "against the icon";
    EXPECT_GE(at.x(), window.left() - slack) << "across the icon";
    EXPECT_LE(at.x(), window.right() + slack) << "across the icon";
}

// A click on the icon, in a place on the panel given in the X server's pixels.
struct PanelClick {
    const char* where;
    const char* method;
    QPoint at;
    bool toastAndPopover;
};

// Hands a click over to the item as the played host does, by the host's own rule for the point.
using HostClick = std::function<void(const PanelClick& click)>;

// What opens from the icon at a click, on a screen Qt scales by `scale`: the menu against the icon wherever it sits
// on the panel, and for some clicks the toast and the popover that follow it beside the icon, not at the scale times
// its place. All of it inside `area`, the free part of the icon's monitor: the work area when none is given.
void checkBesideTheIcon(DesktopSession& session, const HostClick& click, const PanelClick& row, double scale,
                        std::optional<QRect> monitorsFree = std::nullopt) {
    SCOPED_TRACE(row.where);
    const QRect area = monitorsFree.value_or(session.x().workArea());
    const double slack = 2 * scale + 1;
    const bool below = row.at.y() < area.center().y();
    const bool centre = std::abs(row.at.x() - area.center().x()) <= 1;
    click(row);
    std::optional<XDisplay::Window> menu;
    ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kShows))
        << session.log().toStdString();
    {
        SCOPED_TRACE("the menu");
        EXPECT_TRUE(area.contains(menu->frame));
        expectBesidePoint(menu->frame, row.at, area, below, 0, scale);
        // It starts at the icon, unless the screen's edge pushes it in.
        if (menu->frame.right() < area.right() - slack) {
            EXPECT_LE(std::abs(menu->frame.left() - row.at.x()), slack);
        }
    }
    click(row);
    ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows)) << "a second click closes it";
    if (!row.toastAndPopover)
        return;

    // A toast placed since the click: the one showing goes first.
    ASSERT_TRUE(test::spinUntil([&] { return !session.toast(); }, kShows));
    std::optional<XDisplay::Window> toast;
    ASSERT_TRUE(test::spinUntil([&] { return (toast = session.toast()).has_value(); }, kShows));
    {
        SCOPED_TRACE("the toast");
        const int margin = int(std::lround(26 * scale));
        const QRect pill = toast->frame.adjusted(margin, margin, -margin, -margin);
        EXPECT_TRUE(area.contains(pill));
        expectBesidePoint(pill, row.at, area, below, 6, scale);
        if (centre) {
            EXPECT_LE(std::abs(pill.center().x() - row.at.x()), slack) << "centred on the icon";
        }
    }
    std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
    ASSERT_TRUE(popover) << session.windows().toStdString();
    popover = test::DesktopPopover::settled(session, int(40 * scale));
    ASSERT_TRUE(popover) << session.windows().toStdString();
    {
        SCOPED_TRACE("the popover");
        EXPECT_TRUE(area.contains(popover->frame));
        expectBesidePoint(popover->frame, row.at, area, below, 4, scale);
        if (centre) {
            EXPECT_LE(std::abs(popover->frame.center().x() - row.at.x()), slack) << "centred on the icon";
        }
    }
    session.shoot(QStringLiteral("scaled-%1-%2-%3").arg(scale).arg(below ? "top" : "bottom").arg(row.method));
    session.key("Escape");
    ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << "Escape closes the popover";
}

// A session whose program Qt scales by `scale` on a screen of `pixels`, with a waiting session every few seconds.
DesktopSession::Setup scaledSetup(double scale, const QString& variable, const QSize& pixels) {
    DesktopSession::Setup setup;
    setup.screen = pixels;
    setup.framesText = askingEveryFewSeconds();
    setup.scale = scale;
    setup.scaleVariable = variable;
    return setup;
}

// On a screen Qt scales, a host says where its icon was clicked in the X server's pixels, as Plasma and GNOME's
// extension do.
void checkScaled(double scale, const QString& variable) {
    SCOPED_TRACE((variable + QLatin1Char('=') + QString::number(scale)).toStdString());
    // The screen Qt sees is the usual 1280 × 800.
    DesktopSession session(DesktopSession::Tray::statusNotifier,
                           scaledSetup(scale, variable, QSize(int(1280 * scale), int(800 * scale))));
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    const auto pixels = [scale](double x, double y) { return QPoint(int(x * scale), int(y * scale)); };
    const PanelClick rows[] = {
        {"left of a top panel", "Activate", pixels(64, 12), true},
        {"centre of a top panel", "ContextMenu", pixels(640, 12), false},
        {"right of a top panel", "SecondaryActivate", pixels(1256, 12), false},
        {"left of a bottom panel", "ContextMenu", pixels(64, 788), false},
        {"right of a bottom panel", "Activate", pixels(1256, 788), false},
        {"centre of a bottom panel", "Activate", pixels(640, 788), true},
    };
    const HostClick click = [&](const PanelClick& row) {
        session.watcher().click(item, row.method, row.at.x(), row.at.y());
    };
    session.pointAt(session.x().workArea().center());
    for (const PanelClick& row : rows)
        checkBesideTheIcon(session, click, row, scale);
}

// What XFCE's settings manager serves at a "Window Scaling".
QList<test::XSettingsBytes::Setting> xfceSettings(int windowScaling) {
    return {
        {"Net/ThemeName", QByteArray("Greybird")}, {"Gdk/WindowScalingFactor", windowScaling}, {"Xft/Antialias", 1}};
}

// Clicks on XFCE's panels on a 2560 × 1600 screen, in the X server's pixels.
const PanelClick kXfcePanelClicks[] = {
    {"right of a top panel", "Activate", QPoint(2310, 24), true},
    {"centre of a bottom panel", "ContextMenu", QPoint(1280, 1576), false},
};

// A click XFCE's status tray hands over, at its "Window Scaling": in GTK's pixels, the scale's fraction of the
// server's.
HostClick xfceClick(DesktopSession& session, const QString& item, int windowScaling) {
    return [&session, item, windowScaling](const PanelClick& row) {
        const QPoint gtk(row.at.x() / windowScaling, row.at.y() / windowScaling);
        EXPECT_EQ(test::clickAsHost(kXfceTray, session.busAddress(), item, QString::fromLatin1(row.method), gtk),
                  QString());
    };
}

// XFCE's panel under XFCE's "Window Scaling" gives a click's place in GTK's pixels, the scale's fraction of the
// server's: (1155, 12) for a click at (2310, 24) at scale 2. GTK takes the scale from the desktop's XSETTINGS, which
// xfsettingsd serves and changes as the user sets it. What opens from the icon opens beside it at either scaling,
// with Qt at 1x and at 2x.
void checkXfceWindowScaling(double scale) {
    SCOPED_TRACE("Qt at " + std::to_string(scale));
    DesktopSession session(DesktopSession::Tray::statusNotifier,
                           scaledSetup(scale, QStringLiteral("QT_SCALE_FACTOR"), QSize(2560, 1600)));
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    const std::unique_ptr<test::PlayedXSettings> xsettings =
        test::PlayedXSettings::serve(session.display(), xfceSettings(2));
    ASSERT_TRUE(xsettings) << "the XSETTINGS manager could not be played";
    session.pointAt(session.x().workArea().center());
    for (const int windowScaling : {2, 1}) {
        SCOPED_TRACE("Window Scaling " + std::to_string(windowScaling));
        xsettings->change(xfceSettings(windowScaling));
        for (const PanelClick& row : kXfcePanelClicks)
            checkBesideTheIcon(session, xfceClick(session, item, windowScaling), row, scale);
    }
}

// XFCE with its panel along the bottom of the second of two monitors, as its panel docks itself: the one work area of
// the whole X screen, by which Qt cuts every monitor, loses that strip on both monitors; the panel's strut says which
// monitor it is of. What opens from the icon opens above the panel, at "Window Scaling" 1 (a 27-pixel panel) and 2
// (54 pixels), with Qt at 1x and at 2x.
void checkPanelOnTheSecondMonitor(double scale) {
    SCOPED_TRACE("Qt at " + std::to_string(scale));
    const QRect second(1280, 0, 1280, 800);
    DesktopSession::Setup setup = scaledSetup(scale, QStringLiteral("QT_SCALE_FACTOR"), QSize(2560, 800));
    setup.monitors = {QRect(0, 0, 1280, 800), second};
    std::unique_ptr<test::PlayedXSettings> xsettings;
    std::unique_ptr<test::PlayedDock> panel;
    setup.beforeProgram = [&](const QString& display) {
        xsettings = test::PlayedXSettings::serve(display, xfceSettings(1));
        panel = test::PlayedDock::open(display);
        return xsettings && panel ? QString() : QStringLiteral("XFCE's settings manager or panel could not be played");
    };
    DesktopSession session(DesktopSession::Tray::statusNotifier, setup);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    session.pointAt(QRect(0, 0, 1280, 800).center());
    for (const int windowScaling : {1, 2}) {
        SCOPED_TRACE("Window Scaling " + std::to_string(windowScaling));
        const int height = 27 * windowScaling;
        const QRect docked(second.left(), second.bottom() + 1 - height, second.width(), height);
        panel->place(docked);
        ASSERT_TRUE(test::spinUntil([&] { return panel->managedAt(docked); }, kShows))
            << session.windows().toStdString();
        xsettings->change(xfceSettings(windowScaling));
        const QRect free = second.adjusted(0, 0, 0, -height);
        // The icon and the clock at the panel's right-hand end; a click on its middle.
        const PanelClick rows[] = {
            {"the tray at the panel's end", "Activate", QPoint(2520, docked.center().y()), true},
            {"the panel's middle", "ContextMenu", QPoint(free.center().x() + 1, docked.center().y()), false},
        };
        for (const PanelClick& row : rows)
            checkBesideTheIcon(session, xfceClick(session, item, windowScaling), row, scale, free);
    }
}

// GNOME's compositor on X11, as it publishes the free part of each monitor for the first desktop: its top bar is
// drawn by the compositor and reserves no strut. An empty answer: published.
QString publishWorkAreas(const QString& display, const QList<QRect>& areas) {
    xcb_connection_t* connection = xcb_connect(display.toUtf8().constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return QStringLiteral("no connection to publish the work areas");
    }
    QList<quint32> values;
    for (const QRect& area : areas)
        values << quint32(area.x()) << quint32(area.y()) << quint32(area.width()) << quint32(area.height());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, xcbAtom(connection, "_GTK_WORKAREAS_D0"),
                        XCB_ATOM_CARDINAL, 32, quint32(values.size()), values.constData());
    // The root's property outlives the connection.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    xcb_disconnect(connection);
    return {};
}

// Two monitors side by side, the primary on the left, 2560 × 800 in all.
const QRect kLeftMonitor(0, 0, 1280, 800);
const QRect kRightMonitor(1280, 0, 1280, 800);

// GNOME on X11 with two monitors: the bar reserves no strut, and the one work area of the whole X screen (here
// openbox's, which knows of no bar) leaves each monitor whole; the work areas GNOME's compositor publishes say where
// the bar is, 32 pixels at the top of the primary at 1x, 64 at 2x. What opens from the icon in the bar opens below it.
void checkGnomesBarOnTheFirstMonitor(double scale) {
    SCOPED_TRACE("Qt at " + std::to_string(scale));
    DesktopSession::Setup setup = scaledSetup(scale, QStringLiteral("QT_SCALE_FACTOR"), QSize(2560, 800));
    setup.monitors = {kLeftMonitor, kRightMonitor};
    const int bar = int(32 * scale);
    const QRect free = kLeftMonitor.adjusted(0, bar, 0, 0);
    setup.beforeProgram = [&](const QString& display) { return publishWorkAreas(display, {free, kRightMonitor}); };
    DesktopSession session(DesktopSession::Tray::statusNotifier, setup);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    session.pointAt(kRightMonitor.center());
    const HostClick click = [&](const PanelClick& row) {
        session.watcher().click(item, row.method, row.at.x(), row.at.y());
    };
    checkBesideTheIcon(session, click, {"the tray near the bar's end", "Activate", QPoint(1180, bar / 2), true}, scale,
                       free);
}

TEST(DesktopStatusNotifier, BesideGnomesBarOnTheFirstOfTwoMonitorsWhatOpensFromTheIconOpensBelowIt) {
    checkGnomesBarOnTheFirstMonitor(1);
    checkGnomesBarOnTheFirstMonitor(2);
}

// A panel of the desktop, which is there before the program starts, played into `panel`.
void playPanel(DesktopSession::Setup& setup, std::unique_ptr<test::PlayedDock>& panel) {
    setup.beforeProgram = [&panel](const QString& display) {
        panel = test::PlayedDock::open(display);
        return panel ? QString() : QStringLiteral("the panel could not be played");
    };
}

// Two monitors side by side, the panel docked at an edge of one of them and never clicked yet: a StatusNotifier host
// says where its icon is only with a click, so the panel's struts tell its monitor. A launch opens the popover
// inside that monitor's free part, on the panel's side, and the toasts come there too, not on the monitor beside it.
TEST(DesktopStatusNotifier, BeforeAnyClickWhatOpensOpensOnThePanelsMonitor) {
    DesktopSession::Setup setup = scaledSetup(1, QStringLiteral("QT_SCALE_FACTOR"), QSize(2560, 800));
    setup.monitors = {kLeftMonitor, kRightMonitor};
    std::unique_ptr<test::PlayedDock> panel;
    playPanel(setup, panel);
    DesktopSession session(DesktopSession::Tray::statusNotifier, setup);
    START_OR_SKIP(session);
    constexpr int kHeight = 30;
    const struct {
        const char* where;
        QRect monitor;
        test::PlayedDock::Edge edge;
    } rows[] = {
        {"a top panel on the primary", kLeftMonitor, test::PlayedDock::Edge::top},
        {"a bottom panel on the primary", kLeftMonitor, test::PlayedDock::Edge::bottom},
        {"a bottom panel on the monitor beside it", kRightMonitor, test::PlayedDock::Edge::bottom},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        const bool top = row.edge == test::PlayedDock::Edge::top;
        const QRect docked(row.monitor.left(), top ? 0 : row.monitor.bottom() + 1 - kHeight, row.monitor.width(),
                           kHeight);
        const QRect free = row.monitor.adjusted(0, top ? kHeight : 0, 0, top ? 0 : -kHeight);
        panel->place(docked, row.edge);
        ASSERT_TRUE(test::spinUntil([&] { return panel->managedAt(docked); }, kShows))
            << session.windows().toStdString();

        const std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
        ASSERT_TRUE(popover) << session.windows().toStdString();
        EXPECT_TRUE(free.contains(popover->frame)) << session.windows().toStdString();
        EXPECT_LE(top ? popover->frame.top() - free.top() : free.bottom() - popover->frame.bottom(), 4 + 1)
            << "against the panel's side\n"
            << session.windows().toStdString();
        session.shoot(QStringLiteral("before-a-click-%1-%2").arg(row.monitor.left()).arg(top ? "top" : "bottom"));
        EXPECT_EQ(session.launchAgain(), 0);
        ASSERT_TRUE(test::spinUntil([&] { return !session.popover(); }, kShows)) << "a second launch closes it";

        // A toast placed since the panel stood there: the one showing goes first.
        ASSERT_TRUE(test::spinUntil([&] { return !session.toast(); }, kShows));
        std::optional<XDisplay::Window> toast;
        ASSERT_TRUE(test::spinUntil([&] { return (toast = session.toast()).has_value(); }, kShows));
        const int margin = 26;
        EXPECT_TRUE(free.contains(toast->frame.adjusted(margin, margin, -margin, -margin)))
            << session.windows().toStdString();
    }
}

// A launch opens the popover before any click on the panel, where the program knows of its icon only the corner
// guessed on the panel's screen; the icon lies farther along the panel. The user's first click on it leaves the
// popover open, and the tower menu opens over it.
TEST(DesktopStatusNotifier, BeforeAnyClickTheFirstClickOnTheIconLeavesThePopoverALaunchOpened) {
    DesktopSession::Setup setup;
    std::unique_ptr<test::PlayedDock> panel;
    playPanel(setup, panel);
    DesktopSession session(DesktopSession::Tray::statusNotifier, setup);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    const QRect screen = session.x().screen();
    const QRect docked(screen.left(), screen.bottom() + 1 - 30, screen.width(), 30);
    panel->place(docked, test::PlayedDock::Edge::bottom);
    ASSERT_TRUE(test::spinUntil([&] { return panel->managedAt(docked); }, kShows)) << session.windows().toStdString();

    const std::optional<XDisplay::Window> popover = test::DesktopPopover::open(session);
    ASSERT_TRUE(popover) << session.windows().toStdString();
    ASSERT_TRUE(test::spinUntil([&] { return session.x().focus() == popover->id; }, kShows))
        << session.windows().toStdString();
    // The icon 200 pixels from the panel's end: the press the X server hears, then the host's activation.
    const QPoint icon(docked.right() - 200, docked.center().y());
    session.click(icon, 1);
    session.watcher().click(item, "Activate", icon.x(), icon.y());
    ASSERT_TRUE(test::spinUntil([&] { return session.menu().has_value(); }, kShows)) << "the tower menu opens";
    EXPECT_FALSE(test::spinUntil([&] { return !session.popover(); }, test::DesktopPopover::kStays))
        << "the click on the icon closed the popover\n"
        << session.windows().toStdString();
    session.key("Escape");
    ASSERT_TRUE(test::spinUntil([&] { return !session.menu(); }, kShows));
    EXPECT_TRUE(session.popover()) << session.windows().toStdString();
}

TEST(DesktopStatusNotifier, OnAScaledScreenWhatOpensFromTheIconOpensBesideIt) {
    checkScaled(2, QStringLiteral("QT_SCALE_FACTOR"));
    checkScaled(1.25, QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
}

TEST(DesktopStatusNotifier, XfcesWindowScalingPlacesWhatOpensBesideTheIcon) {
    checkXfceWindowScaling(1);
    checkXfceWindowScaling(2);
}

// A program started while XFCE's settings manager served "Window Scaling" 2, and first clicked once that manager has
// stopped: XFCE's panel keeps the scale it was served, and keeps counting in GTK's pixels of 2.
TEST(DesktopStatusNotifier, XfcesScaleServedAtTheStartStandsOnceItsManagerStops) {
    std::unique_ptr<test::PlayedXSettings> xsettings;
    DesktopSession::Setup setup = scaledSetup(1, QStringLiteral("QT_SCALE_FACTOR"), QSize(2560, 1600));
    setup.beforeProgram = [&](const QString& display) {
        xsettings = test::PlayedXSettings::serve(display, xfceSettings(2));
        return xsettings ? QString() : QStringLiteral("the XSETTINGS manager could not be played");
    };
    DesktopSession session(DesktopSession::Tray::statusNotifier, setup);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    xsettings.reset();
    ASSERT_TRUE(test::spinUntil([&] { return !session.x().selectionOwned("_XSETTINGS_S0"); }, kShows))
        << "the manager stopped";
    session.pointAt(session.x().workArea().center());
    for (const PanelClick& row : kXfcePanelClicks)
        checkBesideTheIcon(session, xfceClick(session, item, 2), row, 1);
}

TEST(DesktopStatusNotifier, OnTheSecondOfTwoMonitorsWhatOpensFromTheIconOpensAboveItsPanel) {
    checkPanelOnTheSecondMonitor(1);
    checkPanelOnTheSecondMonitor(2);
}

TEST(DesktopStatusNotifier, TheHostsPointPlacesTheMenuAndACachingHostKeepsTheMenuAsItIs) {
    DesktopSession session(DesktopSession::Tray::statusNotifier);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    test::CachingMenuHost host(session.watcher().connection(), item, QStringLiteral("/MenuBar"));
    ASSERT_TRUE(host.start());
    checkTheHostsPoint(session, item);
    checkWaybarsWidgetPoint(session, item);
    checkACachingHost(host);
}

} // namespace
} // namespace ombrix
