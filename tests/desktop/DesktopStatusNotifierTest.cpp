#include "desktop/DesktopSession.h"
#include "support/CachingMenuHost.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using namespace std::chrono_literals;
using test::DesktopSession;
using test::XDisplay;

constexpr auto kMenuShows = 2s;
constexpr auto kShows = 5s;
constexpr auto kToast = 60s;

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
        ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows))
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
    QTemporaryDir folder;
    const QString waybar = folder.filePath(QStringLiteral("waybar"));
    ASSERT_TRUE(QFile::link(QStandardPaths::findExecutable(QStringLiteral("dbus-send")), waybar));
    const QRect screen = session.x().screen();
    const QPoint pointer(screen.right() - 40, screen.bottom() - 12);
    session.pointAt(pointer);
    const auto click = [&] {
        QProcess caller;
        caller.start(waybar, {QStringLiteral("--bus=") + session.busAddress(), QStringLiteral("--print-reply"),
                              QStringLiteral("--dest=") + item, QStringLiteral("/StatusNotifierItem"),
                              QStringLiteral("org.kde.StatusNotifierItem.Activate"), QStringLiteral("int32:3"),
                              QStringLiteral("int32:4")});
        ASSERT_TRUE(caller.waitForFinished(10000));
        EXPECT_EQ(caller.exitCode(), 0) << caller.readAllStandardError().toStdString();
    };
    click();
    std::optional<XDisplay::Window> menu;
    ASSERT_TRUE(test::spinUntil([&] { return (menu = session.menu()).has_value(); }, kMenuShows))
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
void checkACachingHost(DesktopSession& session, test::CachingMenuHost& host) {
    SCOPED_TRACE("the menu a caching host keeps");
    ASSERT_TRUE(test::spinUntil([&] { return session.toast().has_value(); }, kToast)) << "the waiting session came";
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

TEST(DesktopStatusNotifier, TheHostsPointPlacesTheMenuAndACachingHostKeepsTheMenuAsItIs) {
    DesktopSession session(DesktopSession::Tray::statusNotifier);
    START_OR_SKIP(session);
    const QString item = session.watcher().items().first();
    test::CachingMenuHost host(session.watcher().connection(), item, QStringLiteral("/MenuBar"));
    ASSERT_TRUE(host.start());
    checkTheHostsPoint(session, item);
    checkWaybarsWidgetPoint(session, item);
    checkACachingHost(session, host);
}

} // namespace
} // namespace ombrix
