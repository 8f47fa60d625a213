#include "platform/ui/StatusItem.h"

#include "platform/ExportedMenu.h"
#include "platform/PlayedSway.h"
#include "platform/PlayedTime.h"
#include "platform/StatusAnchor.h"
#include "platform/StatusNotifierWire.h"
#include "platform/SwayWorkAreas.h"
#include "support/HostProgramClick.h"
#include "support/PrivateBus.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QImage>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>

namespace ombrix {
namespace {

using namespace std::chrono_literals;

// The panel's StatusNotifier watcher, played: it says whether a host registered with it and keeps the items that
// register.
class PlayedWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hosted)
    Q_PROPERTY(int ProtocolVersion READ version)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    explicit PlayedWatcher(bool hosted) : m_hosted(hosted) {}

    bool serve(QDBusConnection connection) {
        m_connection = connection;
        return connection.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                         QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                             QDBusConnection::ExportAllProperties) &&
               connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    // The panel quits: the watcher's name goes, and with it every item it knew.
    void stop() {
        m_connection.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_connection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }
    void hostArrives() {
        m_hosted = true;
        emit StatusNotifierHostRegistered();
    }

    bool hosted() const {
        ++asked;
        return m_hosted;
    }
    int version() const { return 0; }
    QStringList items() const { return registered; }

    QStringList registered;
    mutable int asked = 0;

public slots:
    void RegisterStatusNotifierItem(const QString& service) { registered << service; }
    void RegisterStatusNotifierHost(const QString&) {}

signals:
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_connection{QString()};
    bool m_hosted;
};

// A StatusNotifier watcher as desktops run theirs at login, played in played time: it may hold its name before its
// object is there, answer its first question only after the caller's limit while the session loads, say no host is
// there until the panel's registers, and never signal that one did; it may refuse the first item that registers. It
// notes when it was asked and when an item registered.
class LoginWatcher : public QDBusVirtualObject {
public:
    struct Play {
        std::chrono::milliseconds objectFrom{0};         // "no such object" before it
        std::chrono::milliseconds hostFrom{0};           // "no host" before it
        std::chrono::milliseconds firstAnswerAfter{0};   // how late the first question is answered, in real time
        int refusals = 0;                                // registrations refused first
    };

    LoginWatcher(Play play, const test::PlayedTime& time) : m_play(play), m_time(time) {}

    bool serve(QDBusConnection connection) {
        return connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), this) &&
               connection.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const std::chrono::milliseconds now = m_time.now();
        if (message.member() == QLatin1String("Get") &&
            message.arguments().value(1).toString() == QLatin1String("IsStatusNotifierHostRegistered")) {
            asked << now;
            const QDBusMessage answer =
                now < m_play.objectFrom
                    ? message.createErrorReply(QDBusError::UnknownObject,
                                               QStringLiteral("No such object path '/StatusNotifierWatcher'"))
                    : message.createReply(QVariant::fromValue(QDBusVariant(now >= m_play.hostFrom)));
            if (asked.size() == 1 && m_play.firstAnswerAfter > std::chrono::milliseconds(0))
                QTimer::singleShot(m_play.firstAnswerAfter, this, [connection, answer] { connection.send(answer); });
            else
                connection.send(answer);
            return true;
        }
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            if (++registrations <= m_play.refusals) {
                connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("not yet")));
                return true;
            }
            items << message.arguments().value(0).toString();
            registeredAt = now;
            connection.send(message.createReply());
            return true;
        }
        return false;
    }
    QString introspect(const QString&) const override { return {}; }

    QList<std::chrono::milliseconds> asked;
    int registrations = 0;
    QStringList items;
    std::chrono::milliseconds registeredAt{0};

private:
    Play m_play;
    const test::PlayedTime& m_time;
};

QVariant itemProperty(QDBusConnection& host, const QString& item, const QString& name) {
    QDBusMessage get = QDBusMessage::createMethodCall(item, QStringLiteral("/StatusNotifierItem"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"), name});
    const QDBusMessage reply = host.call(get, QDBus::BlockWithGui, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// A panel's host that shows the item, played: it hears the item say that its icon or its tooltip changed and reads
// that property again, as hosts do, keeping what it read last.
class ReadingHost : public QObject {
    Q_OBJECT

public:
    ReadingHost(QDBusConnection connection, const QString& item) : m_connection(connection), m_item(item) {
        for (const char* name : {"NewIcon", "NewToolTip"})
            connection.connect(item, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                               QString::fromLatin1(name), this, SLOT(heard(QDBusMessage)));
    }

    int heardIcon = 0;
    int heardToolTip = 0;
    StatusNotifierPixmaps icon;
    QString toolTip;

public slots:
    void heard(const QDBusMessage& signal) {
        const bool isIcon = signal.member() == QStringLiteral("NewIcon");
        ++(isIcon ? heardIcon : heardToolTip);
        QDBusMessage get = QDBusMessage::createMethodCall(m_item, QStringLiteral("/StatusNotifierItem"),
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get.setArguments({QStringLiteral("org.kde.StatusNotifierItem"),
                          isIcon ? QStringLiteral("IconPixmap") : QStringLiteral("ToolTip")});
        auto* pending = new QDBusPendingCallWatcher(m_connection.asyncCall(get), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending, isIcon] {
            pending->deleteLater();
            const QVariant value = QDBusPendingReply<QDBusVariant>(*pending).value().variant();
            if (isIcon)
                icon = qdbus_cast<StatusNotifierPixmaps>(value);
            else
                toolTip = qdbus_cast<StatusNotifierToolTip>(value).title;
        });
    }

private:
    QDBusConnection m_connection;
    QString m_item;
};

// An installed item names the application after itself: the name is given back after the test.
auto keepingTheApplicationsName() {
    return qScopeGuard([name = QCoreApplication::applicationName()] { QCoreApplication::setApplicationName(name); });
}

StatusGlyph glyphSaying(const QString& tooltip, int rowsInked = 11) {
    StatusGlyph glyph;
    QImage sprite(11, 11, QImage::Format_ARGB32);
    sprite.fill(Qt::transparent);
    for (int row = 0; row < rowsInked; ++row)
        std::fill_n(reinterpret_cast<QRgb*>(sprite.scanLine(row)), sprite.width(), qRgb(0, 0, 0));
    glyph.image = sprite;
    glyph.tooltip = tooltip;
    return glyph;
}

// Where a panel shows items on the bus, the item is there with the program's name, its icon, its tooltip and its
// menu, and a click the host hands over places what opens at the point the host gives, wherever the pointer is.
TEST(StatusItem, OnTheBusItCarriesItsFaceAndMenuAndTakesTheHostsPoint) {
    const auto named = keepingTheApplicationsName();
    test::PrivateBus bus;
    PlayedWatcher watcher(true);
    QDBusConnection host = bus.connect();
    ASSERT_TRUE(watcher.serve(host));
    QDBusConnection own = bus.connect();
    StatusItem item(nullptr, nullptr, {own});
    ExportedMenu menu;
    int exported = 0;
    QObject::connect(&item, &StatusItem::menuExported, [&] { ++exported; });
    item.setExportedMenu(&menu);
    item.setGlyph(glyphSaying(QStringLiteral("Claude · lasts until 18:21\nCodex · available")));
    item.install();
    ASSERT_TRUE(test::spinUntil([&] { return !watcher.registered.isEmpty(); }, 10s));
    const QString name = watcher.registered.first();
    EXPECT_EQ(name, own.baseService());
    EXPECT_TRUE(item.exportsMenu());
    EXPECT_EQ(exported, 1) << "the application builds the menu once it is readable";

    registerStatusNotifierWire();
    EXPECT_EQ(itemProperty(host, name, "Id").toString(), "Ombrix");
    EXPECT_EQ(itemProperty(host, name, "Title").toString(), "Ombrix");
    EXPECT_EQ(itemProperty(host, name, "Status").toString(), "Active");
    EXPECT_EQ(itemProperty(host, name, "Menu").value<QDBusObjectPath>().path(), "/MenuBar");
    EXPECT_EQ(itemProperty(host, name, "ItemIsMenu").toBool(), false) << "a click is the item's, not the host's";
    const auto tip = qdbus_cast<StatusNotifierToolTip>(itemProperty(host, name, "ToolTip"));
    EXPECT_EQ(tip.title, "Claude · lasts until 18:21\nCodex · available");
    // The icon at the panel's size, and drawn at twice it for a panel GTK scales, which would blow it up blocky.
    const auto pixmaps = qdbus_cast<StatusNotifierPixmaps>(itemProperty(host, name, "IconPixmap"));
    ASSERT_EQ(pixmaps.size(), 2);
    for (const StatusNotifierPixmap& pixmap : pixmaps)
        EXPECT_EQ(pixmap.pixels.size(), qsizetype(pixmap.width) * pixmap.height * 4);
    EXPECT_EQ(QSize(pixmaps[0].width, pixmaps[0].height), QSize(22, 22));
    EXPECT_EQ(QSize(pixmaps[1].width, pixmaps[1].height), QSize(44, 44));
    EXPECT_EQ(pixmaps[0].pixels, StatusNotifierPixmap::of(item.icon()).pixels);
    EXPECT_EQ(pixmaps[1].pixels, StatusNotifierPixmap::of(item.glyph().render(item.scheme(), 2)).pixels);

    int activations = 0;
    QObject::connect(&item, &StatusItem::activated, [&] { ++activations; });
    const QRectF pointer(QPointF(QCursor::pos()), QSizeF(1, 1));
    const struct {
        const char* method;
        QPoint at;
        QRectF anchor;
        bool byWaybar = false;
    } clicks[] = {
        {"Activate", QPoint(1250, 12), QRectF(1250, 12, 1, 1)},
        {"ContextMenu", QPoint(640, 790), QRectF(640, 790, 1, 1)},
        {"SecondaryActivate", QPoint(30, 12), QRectF(30, 12, 1, 1)},
        // A host that does not know where the click was: the pointer stands for it.
        {"Activate", QPoint(0, 0), pointer},
        // waybar's position inside its widget is no screen position: the pointer stands for it here too.
        {"Activate", QPoint(3, 4), pointer, true},
        {"ContextMenu", QPoint(15, 22), pointer, true},
        // Its later releases give the screen position.
        {"Activate", QPoint(1235, 13), QRectF(1235, 13, 1, 1), true},
    };
    for (const auto& click : clicks) {
        SCOPED_TRACE(std::string(click.method) + (click.byWaybar ? " by waybar" : ""));
        const int before = activations;
        if (click.byWaybar) {
            EXPECT_EQ(test::clickAsHost(QStringLiteral("waybar"), bus.address(), name,
                                        QString::fromLatin1(click.method), click.at),
                      QString());
        } else {
            QDBusMessage call = QDBusMessage::createMethodCall(name, QStringLiteral("/StatusNotifierItem"),
                                                               QStringLiteral("org.kde.StatusNotifierItem"),
                                                               QString::fromLatin1(click.method));
            call.setArguments({click.at.x(), click.at.y()});
            host.asyncCall(call);
        }
        ASSERT_TRUE(test::spinUntil([&] { return activations > before; }, 10s));
        EXPECT_EQ(StatusAnchor::shared().rect(ScreenAreas::read()), click.anchor);
    }
    item.remove();
}

// An engine whose reading hesitates changes the glyph with every frame, hundreds of times a second. A panel that
// shows the item on the bus hears of it a few times a second, each time of what changed only, and reads the latest;
// a frame that changes nothing it does not hear of.
TEST(StatusItem, TellsTheHostWhatChangedAFewTimesASecondAndEndsOnTheLatest) {
    const auto named = keepingTheApplicationsName();
    test::PrivateBus bus;
    PlayedWatcher watcher(true);
    QDBusConnection host = bus.connect();
    ASSERT_TRUE(watcher.serve(host));
    StatusItem item(nullptr, nullptr, {bus.connect()});
    item.setGlyph(glyphSaying(QStringLiteral("Reef · available")));
    item.install();
    ASSERT_TRUE(test::spinUntil([&] { return !watcher.registered.isEmpty(); }, 10s));
    const QString name = watcher.registered.first();
    registerStatusNotifierWire();
    ReadingHost reader(host, name);
    // A call answered after the host's matches were sent: the bus has them in place.
    ASSERT_EQ(itemProperty(host, name, QStringLiteral("Id")).toString(), "Ombrix");

    // Each frame in a turn of the event loop of its own, as the engine's lines come; the sprite turns each time.
    constexpr int kFrames = 300;
    StatusGlyph last;
    QElapsedTimer clock;
    clock.start();
    for (int frame = 0; frame < kFrames; ++frame) {
        last = glyphSaying(QStringLiteral("Reef · lasts until 18:%1").arg(frame % 60, 2, 10, QLatin1Char('0')),
                           frame % 2 ? 5 : 11);
        item.setGlyph(last);
        QCoreApplication::processEvents();
    }
    const StatusNotifierPixmaps lastIcon{StatusNotifierPixmap::of(item.icon()), StatusNotifierPixmap::of(item.icon(2))};
    ASSERT_TRUE(test::spinUntil([&] { return reader.icon == lastIcon && reader.toolTip == last.tooltip; }, 10s))
        << "the host ends on the last frame's face";
    // One telling at once after a quiet spell, then one each quarter of a second at most; one more for the first
    // face, which the host may hear of too.
    const int bound = 2 + int(clock.elapsed() / 250);
    EXPECT_GE(reader.heardIcon, 1);
    EXPECT_LE(reader.heardIcon, bound) << kFrames << " frames in " << clock.elapsed() << " ms";
    EXPECT_GE(reader.heardToolTip, 1);
    EXPECT_LE(reader.heardToolTip, bound) << kFrames << " frames in " << clock.elapsed() << " ms";

    // The same frame again, then one that words the tooltip anew under the same icon: the host hears of the tooltip
    // alone (what the item tells, it tells in order, so an icon it told of would have come first).
    const int icons = reader.heardIcon;
    const int toolTips = reader.heardToolTip;
    item.setGlyph(last);
    StatusGlyph reworded = last;
    reworded.tooltip = QStringLiteral("Reef · lasts until 19:00");
    item.setGlyph(reworded);
    ASSERT_TRUE(test::spinUntil([&] { return reader.toolTip == reworded.tooltip; }, 10s));
    EXPECT_EQ(reader.heardIcon, icons);
    EXPECT_EQ(reader.heardToolTip, toolTips + 1);

    // A host that comes later reads the latest as well.
    EXPECT_EQ(qdbus_cast<StatusNotifierPixmaps>(itemProperty(host, name, QStringLiteral("IconPixmap"))), lastIcon);
    EXPECT_EQ(qdbus_cast<StatusNotifierToolTip>(itemProperty(host, name, QStringLiteral("ToolTip"))).title,
              reworded.tooltip);
    item.remove();
}

// At login the panel's watcher may not answer the item's first question (its object is not there yet, or it answers
// past the limit while the session loads), or say no host is there until the panel's registers, which it never
// signals, maybe minutes later on a slow login; it may refuse the item at first. The item asks again until it is
// registered, within a few seconds of the host's coming while the session may still be starting, and asks no more
// once it is. A watcher that goes on without a host is asked seldom once the session has started.
TEST(StatusItem, RegistersSoonAfterTheHostComesWithAWatcherThatAnswersLateFailsOrNeverSignals) {
    using std::chrono::minutes;
    using std::chrono::seconds;
    const auto named = keepingTheApplicationsName();
    // The pace of a real session, but for the limit of a question, which waits in real time.
    StatusNotifierWatch::Pace pace;
    pace.answerWithin = 400ms;
    const struct {
        const char* why;
        LoginWatcher::Play play;
        std::chrono::milliseconds within;
    } rows[] = {
        {"answers at once", {}, 0ms},
        {"no such object at first", {.objectFrom = 2s}, pace.startingGapAtMost},
        {"answers after the limit", {.firstAnswerAfter = 2 * pace.answerWithin}, pace.startingGapAtMost},
        {"its host comes 34 s after it, unsignalled", {.hostFrom = 34s}, pace.startingGapAtMost},
        {"its host comes near the end of the session's start", {.hostFrom = minutes(2) + seconds(50)},
         pace.startingGapAtMost},
        // The session's start counts again from the watcher's first answer, with the rest of the panel to come.
        {"no object for 40 s, then no host for two minutes and a half",
         {.objectFrom = 40s, .hostFrom = 40s + minutes(2) + seconds(30)}, pace.startingGapAtMost},
        {"its host comes ten minutes after it", {.hostFrom = minutes(10)}, pace.gapAtMost},
        {"refuses the item at first", {.refusals = 1}, pace.startingGapAtMost},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.why);
        test::PrivateBus bus;
        test::PlayedTime time;
        LoginWatcher watcher(row.play, time);
        ASSERT_TRUE(watcher.serve(bus.connect()));
        QDBusConnection own = bus.connect();
        StatusItem item(nullptr, nullptr, {own, pace, nullptr, time.time()});
        item.setGlyph(glyphSaying(QStringLiteral("All good")));
        item.install();
        // Each question is answered, or reaches its limit, before the clock moves on to the next one.
        bool settled = true;
        while (watcher.items.isEmpty() && time.now() < minutes(30)) {
            settled = test::spinUntil([&] { return !watcher.items.isEmpty() || time.waiting(); }, 10s);
            if (!settled || !watcher.items.isEmpty())
                break;
            time.next();
        }
        ASSERT_TRUE(settled) << "neither registered nor waiting to ask again";
        ASSERT_EQ(watcher.items, QStringList{own.baseService()}) << "not registered in half an hour";
        const auto late = watcher.registeredAt - std::max(row.play.hostFrom, row.play.objectFrom);
        EXPECT_LE(late, row.within) << "registered " << late.count() << " ms after the host came";
        EXPECT_FALSE(time.waiting()) << "asks again once registered";
        // Once the session has started, a watcher that says no host is asked seldom.
        for (qsizetype i = 1; i < watcher.asked.size(); ++i) {
            if (watcher.asked[i - 1] >= minutes(5)) {
                EXPECT_GE(watcher.asked[i] - watcher.asked[i - 1], pace.gapAtMost / 2)
                    << "asked at " << watcher.asked[i].count() << " ms";
            }
        }
        item.remove();
    }
}

// The item follows the panel: with no host it waits in the XEmbed tray, it goes on the bus once a host registers
// with a watcher, and it registers again with the watcher of a panel that restarted, which knows no item.
TEST(StatusItem, FollowsThePanelsWatcherAsItComesAndRestarts) {
    const auto named = keepingTheApplicationsName();
    test::PrivateBus bus;
    test::PlayedSway sway;
    SwayWorkAreas areas(sway.path(), 2s);
    StatusItem item(nullptr, nullptr, {bus.connect(), {}, &areas});
    item.setGlyph(glyphSaying(QStringLiteral("All good")));
    const QByteArray workspaces = R"([{"visible": true, "rect": {"x": 0, "y": 0, "width": 1280, "height": 800}}])";
    sway.answerWith(workspaces);
    item.install();
    ASSERT_TRUE(test::spinUntil([&] { return !sway.takeAsked().isEmpty(); }, 10s)) << "sway's bars are read at start";

    PlayedWatcher first(false);
    ASSERT_TRUE(first.serve(bus.connect()));
    ASSERT_TRUE(test::spinUntil([&] { return first.asked > 0; }, 10s)) << "the watcher's coming is heard";
    test::drainEvents();
    EXPECT_TRUE(first.registered.isEmpty()) << "no host shows the item yet";
    // waybar, started after the program, brings its bar and the tray's watcher: its strip is read again before the
    // popover may open under the bar, with no click in between.
    sway.answerWith(workspaces);
    first.hostArrives();
    ASSERT_TRUE(test::spinUntil([&] { return first.registered.size() == 1; }, 10s));
    EXPECT_TRUE(test::spinUntil([&] { return !sway.takeAsked().isEmpty(); }, 10s)) << "sway's bars are read again";

    first.stop();
    PlayedWatcher second(true);
    ASSERT_TRUE(second.serve(bus.connect()));
    ASSERT_TRUE(test::spinUntil([&] { return second.registered.size() == 1; }, 10s));
    EXPECT_EQ(second.registered, first.registered) << "the same item";
    item.remove();
}

} // namespace
} // namespace ombrix

#include "StatusItemTest.moc"
