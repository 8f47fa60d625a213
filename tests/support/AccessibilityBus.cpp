/*
 * Runs an accessibility desktop for tests: an Xvfb server, a private session bus and the at-spi
 * bus launcher, then a child copy of this test binary that shows the part under test and answers
 * requests. The constructor must leave no missing reason before show is called, and show must find
 * the application before ask, find, pickers or listenForFocus can give anything. Parent and child
 * talk over the child's standard streams: the child prints kShown once ready and kDone after each
 * request line it handles, and it ends when its input closes. Queries walk the child's object tree
 * over the accessibility bus, starting from the application that the registry lists.
 */
#include "support/AccessibilityBus.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include <unistd.h>

namespace ombrix::test {

namespace {

using namespace std::chrono_literals;

// Carries the name of the part to the child; shownPart reads it back, so it is empty in the
// parent.
const char* const kPart = "OMBRIX_SHOWN_PART";
// Printed by the child as whole lines; the parent matches them against trimmed lines in m_said.
const QString kShown = QStringLiteral("ombrix-shown");
const QString kDone = QStringLiteral("ombrix-done");

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kRegistry = QStringLiteral("org.a11y.atspi.Registry");
const QString kRoot = QStringLiteral("/org/a11y/atspi/accessible/root");
constexpr int kCallTimeout = 10'000; // ms: a reply that takes this long is a hang
constexpr int kDeepest = 64;         // levels of objects: deeper, a loop

// First of the two install locations that is executable; empty when neither is, which the
// constructor reports as missing.
QString launcherPath() {
    for (const char* path : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"})
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return QString::fromLatin1(path);
    return {};
}

// Does nothing for a process that is not running; asks it to end, and kills it if it has not ended
// within five seconds.
void stop(QProcess& process) {
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(2000);
    }
}

// Reads an array of (service, object path) structures; an error reply or one without arguments
// gives an empty list, so callers see a failed call as no objects.
QList<AccessibilityDesktop::Object> objectsOf(const QDBusMessage& reply) {
    QList<AccessibilityDesktop::Object> objects;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return objects;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        AccessibilityDesktop::Object object;
        QDBusObjectPath path;
        list.beginStructure();
        list >> object.service >> path;
        list.endStructure();
        object.path = path.path();
        objects << object;
    }
    list.endArray();
    return objects;
}

} // namespace

// Each step that fails sets m_missing and returns, skipping the steps after it.
AccessibilityDesktop::AccessibilityDesktop() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString launcher = launcherPath();
    if (xvfb.isEmpty() || launcher.isEmpty()) {
        m_missing = QStringLiteral("Xvfb and at-spi2-core are needed");
        return;
    }
    m_server = std::make_unique<XvfbServer>(QSize(1024, 768));
    if (!m_server->missing().isEmpty()) {
        m_missing = m_server->missing();
        return;
    }
    m_display = m_server->display();
    m_session = std::make_unique<PrivateBus>();
    if (m_session->address().isEmpty()) {
        m_missing = QStringLiteral("no session bus");
        return;
    }
    // The launcher's bus and its registry leave their sockets in the runtime folder, not the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->address());
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    m_launcher.setProcessEnvironment(environment);
    m_launcher.setProcessChannelMode(QProcess::MergedChannels);
    m_launcher.start(launcher, {QStringLiteral("--launch-immediately")});
    QDBusConnection session = m_session->connect();
    QString address;
    // Polls for up to 20 s until the launcher has registered org.a11y.Bus and GetAddress has
    // returned a non-empty address.
    spinUntil(
        [&] {
            if (!session.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
                return false;
            const QDBusMessage reply = session.call(
                QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                               QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
                QDBus::Block, kCallTimeout);
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                address = reply.arguments().first().toString();
            return !address.isEmpty();
        },
        20s);
    if (address.isEmpty()) {
        // With merged channels, the launcher's output says why it did not start.
        m_missing = QStringLiteral("the accessibility bus did not start: ") + QString::fromUtf8(m_launcher.readAll());
        return;
    }
    // A name unique to this instance, so two desktops never share a named connection; the
    // destructor disconnects by this name.
    m_busName = QStringLiteral("accessibility-bus-%1").arg(quintptr(this));
    m_bus = QDBusConnection::connectToBus(address, m_busName);
    if (!m_bus->isConnected())
        m_missing = QStringLiteral("the accessibility bus does not answer");
}

// Tears down in reverse of set-up: the child first, then the connection, the launcher, and last
// the session bus and X server the others use.
AccessibilityDesktop::~AccessibilityDesktop() {
    // Its standard input closed, the shown part ends its test.
    m_shown.closeWriteChannel();
    // Gives the child ten seconds to end by itself before it is stopped.
    if (m_shown.state() != QProcess::NotRunning && !m_shown.waitForFinished(10000))
        stop(m_shown);
    if (m_bus)
        QDBusConnection::disconnectFromBus(m_busName);
    // The launcher ends the bus it started; the registry goes with that bus.
    stop(m_launcher);
    m_session.reset();
    m_server.reset();
}

// Everything the child printed, for assertion messages.
QString AccessibilityDesktop::failure() const {
    return QStringLiteral("shown part said:\n") + m_said.join(QLatin1Char('\n'));
}

// Starts this same binary filtered to the running test, so the child enters the same test body
// and, finding the part in its environment, serves it. Returns false when the child exits or stays
// silent for 60 s before printing kShown, or when no application reaches the registry within 20 s.
bool AccessibilityDesktop::show(const QString& part) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_session->address());
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // As a desktop with a screen reader running would tell it.
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QString::fromLatin1(kPart), part);
    m_shown.setProcessEnvironment(environment);
    m_shown.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&m_shown, &QProcess::readyReadStandardOutput, [this] {
        while (m_shown.canReadLine())
            m_said << QString::fromUtf8(m_shown.readLine()).trimmed();
    });
    const ::testing::TestInfo* self = ::testing::UnitTest::GetInstance()->current_test_info();
    // For suite Foo and test Bar this passes --gtest_filter=Foo.Bar.
    m_shown.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("--gtest_filter=%1.%2")
                       .arg(QString::fromLatin1(self->test_suite_name()), QString::fromLatin1(self->name()))});
    // The second check tells a child that exited apart from one that said it was shown.
    if (!spinUntil([&] { return m_said.contains(kShown) || m_shown.state() == QProcess::NotRunning; }, 60s) ||
        !m_said.contains(kShown))
        return false;
    // The bridge tells the registry of the application once it has reached the bus.
    return spinUntil(
        [&] {
            const QList<Object> applications =
                objectsOf(call({kRegistry, kRoot}, kAccessible, QStringLiteral("GetChildren")));
            // Every child of the registry's root whose service is not the registry counts; with
            // several, the last one listed is kept.
            for (const Object& application : applications)
                if (application.service != kRegistry)
                    m_application = application;
            return m_application.has_value();
        },
        20s);
}

// Counts the kDone lines before writing, so only a new one answers this request; true only if it
// comes within 30 s and before the child exits.
bool AccessibilityDesktop::ask(const QString& what) {
    const qsizetype before = m_said.count(kDone);
    m_shown.write((what + QLatin1Char('\n')).toUtf8());
    return spinUntil([&] { return m_said.count(kDone) > before || m_shown.state() == QProcess::NotRunning; }, 30s) &&
           m_said.count(kDone) > before;
}

// A blocking call on the accessibility bus that waits at most kCallTimeout; a failure comes back
// as an error message, not an exception.
QDBusMessage AccessibilityDesktop::call(const Object& object, const QString& interface, const QString& method,
                                        const QVariantList& arguments) const {
    QDBusMessage message = QDBusMessage::createMethodCall(object.service, object.path, interface, method);
    message.setArguments(arguments);
    return m_bus->call(message, QDBus::Block, kCallTimeout);
}

// Goes through the standard Properties.Get; an error reply gives an invalid QVariant.
QVariant AccessibilityDesktop::property(const Object& object, const QString& interface, const QString& name) const {
    const QDBusMessage reply =
        call(object, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

QList<AccessibilityDesktop::Object> AccessibilityDesktop::children(const Object& object) const {
    return objectsOf(call(object, kAccessible, QStringLiteral("GetChildren")));
}

// 0 when the reply carries no arguments.
quint32 AccessibilityDesktop::role(const Object& object) const {
    const QDBusMessage reply = call(object, kAccessible, QStringLiteral("GetRole"));
    return reply.arguments().isEmpty() ? 0 : reply.arguments().first().toUInt();
}

QString AccessibilityDesktop::name(const Object& object) const {
    return property(object, kAccessible, QStringLiteral("Name")).toString();
}

QStringList AccessibilityDesktop::interfaces(const Object& object) const {
    const QDBusMessage reply = call(object, kAccessible, QStringLiteral("GetInterfaces"));
    return reply.arguments().isEmpty() ? QStringList() : reply.arguments().first().toStringList();
}

// Returns false on an error reply.
bool AccessibilityDesktop::hasState(const Object& object, int state) const {
    const QDBusMessage reply = call(object, kAccessible, QStringLiteral("GetState"));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return false;
    // Two words of bits, the first for states 0 to 31.
    const QList<quint32> words = qdbus_cast<QList<quint32>>(reply.arguments().first());
    // State 33, for example, is bit 1 of word 1; a state past the returned words is false.
    const int word = state / 32;
    return word < words.size() && (words[word] >> (state % 32)) & 1u;
}

// std::nullopt when the object lacks the Text interface or the call fails; 0 to -1 asks for the
// whole text.
std::optional<QString> AccessibilityDesktop::text(const Object& object) const {
    const QString textInterface = QStringLiteral("org.a11y.atspi.Text");
    if (!interfaces(object).contains(textInterface))
        return std::nullopt;
    const QDBusMessage reply = call(object, textInterface, QStringLiteral("GetText"), {0, -1});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().toString();
}

// Every combo box found under the application, with its name, its text and the names of the
// selected entries in each list child; a combo box without a list child has none selected.
QList<AccessibilityDesktop::Picker> AccessibilityDesktop::pickers() const {
    QList<Picker> pickers;
    for (const Object& combo : find([&](const Object& object) { return role(object) == kComboBoxRole; })) {
        Picker picker{name(combo), text(combo), {}};
        for (const Object& list : children(combo)) {
            if (role(list) != kListRole)
                continue;
            for (const Object& entry : children(list))
                if (hasState(entry, kSelectedState))
                    picker.selected << name(entry);
        }
        pickers << picker;
    }
    return pickers;
}

// Needs show to have found the application. Subscribes to Focus signals from any sender, then asks
// the registry for focus events; each event heard is stored with the role and name read when it is
// handled. A failure is recorded in m_said so failure shows it.
bool AccessibilityDesktop::listenForFocus() {
    if (!m_bus || !m_application)
        return false;
    m_focus = std::make_unique<FocusListener>([this](const Object& object) {
        m_heardFocus << Focused{object, role(object), name(object)};
    });
    if (!m_bus->connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Focus"), QStringLiteral("Focus"),
                        m_focus.get(), SLOT(focused(QDBusMessage)))) {
        m_said << QStringLiteral("could not listen for focus events: ") + m_bus->lastError().message();
        return false;
    }
    // As a screen reader asks the registry for the events it wants, which tells the applications.
    const QDBusMessage reply = call({kRegistry, QStringLiteral("/org/a11y/atspi/registry")}, kRegistry,
                                    QStringLiteral("RegisterEvent"), {QStringLiteral("focus:")});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        m_said << QStringLiteral("the registry refused the focus events: ") + reply.errorMessage();
        return false;
    }
    return true;
}

// Returns the focus events heard since the last call and forgets them.
QList<AccessibilityDesktop::Focused> AccessibilityDesktop::focusHeard() {
    // The application's events reach this end before its answer to a request made after them: those queued while the
    // request waited are handled as the loop turns.
    if (m_application)
        role(*m_application);
    drainEvents();
    return std::exchange(m_heardFocus, {});
}

// Ignored when no handler was given.
void FocusListener::focused(const QDBusMessage& message) {
    if (m_heard)
        m_heard({message.service(), message.path()});
}

// Depth first from the application, each object before its children; empty before show has found
// the application.
QList<AccessibilityDesktop::Object> AccessibilityDesktop::find(const std::function<bool(const Object&)>& match) const {
    QList<Object> found;
    if (m_application)
        collect(*m_application, match, found, 0);
    return found;
}

void AccessibilityDesktop::collect(const Object& from, const std::function<bool(const Object&)>& match,
                                   QList<Object>& found, int depth) const {
    // Ends descent past kDeepest levels, so a loop in the tree cannot recurse for ever; objects in
    // a loop may then be found more than once.
    if (depth > kDeepest)
        return;
    if (match(from))
        found << from;
    for (const Object& child : children(from))
        collect(child, match, found, depth + 1);
}

// Passes only for exactly one picker, with the given name, showing chosen, and with chosen as its
// only selected entry.
void expectOnePicker(const AccessibilityDesktop& desktop, const QString& name, const QString& chosen) {
    const QList<AccessibilityDesktop::Picker> pickers = desktop.pickers();
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers[0].name, name);
    EXPECT_EQ(pickers[0].text, chosen);
    EXPECT_EQ(pickers[0].selected, QStringList{chosen});
}

// Empty in the parent; set in a child started by show.
QString shownPart() { return qEnvironmentVariable(kPart); }

// The child's side of show and ask: handles pending events, prints kShown, then serves request
// lines from standard input until it ends.
void serveShown(const std::function<void(const QString&)>& act) {
    drainEvents();
    // stdout is a pipe here and so fully buffered; without the flush the parent would not see the
    // marker.
    std::printf("%s\n", qPrintable(kShown));
    std::fflush(stdout);
    QEventLoop loop;
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t read = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input, as when the parent's destructor closes the channel, or a read error, ends
        // the loop.
        if (read <= 0) {
            input.setEnabled(false);
            loop.quit();
            return;
        }
        pending.append(buffer, read);
        // Handles every complete line and keeps a trailing partial one: after reading "a\nb" it
        // acts on "a" and waits with "b".
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            if (act)
                act(line);
            // Events the request caused are handled before kDone is printed, so the parent sees
            // their effects once ask returns.
            drainEvents();
            std::printf("%s\n", qPrintable(kDone));
            std::fflush(stdout);
        }
    });
    loop.exec();
}

} // namespace ombrix::test
