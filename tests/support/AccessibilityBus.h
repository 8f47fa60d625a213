#pragma once

#include "support/PrivateBus.h"
#include "support/XvfbServer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix::test {

class FocusListener;

// A desktop as a screen reader meets it: an X server, a session bus of the test's own, and the accessibility bus that
// at-spi2-core's launcher starts beside it, with the registry it starts there. The test's widgets are shown on it by a
// process of their own, the test being run again with Qt's bridge to that bus on, and the test reads them over the bus
// as a screen reader (Orca) does: the objects of the application, their roles, names, states and texts.
class AccessibilityDesktop {
public:
    // An object of the application on the accessibility bus.
    struct Object {
        QString service;
        QString path;
    };

    // The roles and states of the bus's own numbering that the tests look for.
    static constexpr quint32 kComboBoxRole = 11;
    static constexpr quint32 kListRole = 31;
    static constexpr int kSelectedState = 23;

    AccessibilityDesktop();
    ~AccessibilityDesktop();
    AccessibilityDesktop(const AccessibilityDesktop&) = delete;
    AccessibilityDesktop& operator=(const AccessibilityDesktop&) = delete;

    // Why the desktop could not be made (a program missing), empty when it stands.
    const QString& missing() const { return m_missing; }
    // What went wrong after, with what the processes said.
    QString failure() const;

    // Runs the test being run again, in a process that shows `part` of it on this desktop (see `shownPart`), and waits
    // until it said it is shown and its application stands on the bus.
    bool show(const QString& part);
    // Asks the shown part to do `what` (see `serveShown`) and waits until it has.
    bool ask(const QString& what);

    // Every object under the application, depth first, for which `match` holds.
    QList<Object> find(const std::function<bool(const Object&)>& match) const;
    QList<Object> children(const Object& object) const;
    quint32 role(const Object& object) const;
    QString name(const Object& object) const;
    QStringList interfaces(const Object& object) const;
    bool hasState(const Object& object, int state) const;
    // What the object's Text interface gives, from its start to its end; none without that interface.
    std::optional<QString> text(const Object& object) const;

    // A drop-down list as a screen reader reads it: its name, its text, and the entries its list selects.
    struct Picker {
        QString name;
        std::optional<QString> text;
        QStringList selected;
    };
    QList<Picker> pickers() const;

    // An object the application said took the keyboard, as it was when a screen reader heard of it.
    struct Focused {
        Object object;
        quint32 role = 0;
        QString name;
    };
    // From now on, hears as a screen reader does of each object of the application that takes the keyboard. The
    // application learns of the listener on its own time: it is heard of only once the part shown moves the keyboard.
    bool listenForFocus();
    // What was heard since the last call (or since `listenForFocus`), up to what the application had said when it
    // answered a request made now.
    QList<Focused> focusHeard();

private:
    QDBusMessage call(const Object& object, const QString& interface, const QString& method,
                      const QVariantList& arguments = {}) const;
    QVariant property(const Object& object, const QString& interface, const QString& name) const;
    void collect(const Object& from, const std::function<bool(const Object&)>& match, QList<Object>& found,
                 int depth) const;

    QString m_missing;
    QTemporaryDir m_runtime;
    std::unique_ptr<XvfbServer> m_server;
    QString m_display;
    std::unique_ptr<PrivateBus> m_session;
    QProcess m_launcher;
    std::optional<QDBusConnection> m_bus;
    QString m_busName;
    QProcess m_shown;
    QStringList m_said;
    std::optional<Object> m_application;
    std::unique_ptr<FocusListener> m_focus;
    QList<Focused> m_heardFocus;
};

// Receives the application's focus events on the accessibility bus for `AccessibilityDesktop`.
class FocusListener : public QObject {
    Q_OBJECT
public:
    explicit FocusListener(std::function<void(const AccessibilityDesktop::Object&)> heard)
        : m_heard(std::move(heard)) {}

public slots:
    void focused(const QDBusMessage& message);

private:
    std::function<void(const AccessibilityDesktop::Object&)> m_heard;
};

// Expects the shown part to hold one drop-down list, heard by `name`, and `chosen` as its text and as the one entry its
// list selects.
void expectOnePicker(const AccessibilityDesktop& desktop, const QString& name, const QString& chosen);

// In the process that `AccessibilityDesktop::show` starts: the part it is to show; empty in the test itself.
QString shownPart();
// In that process, once the part is shown: tells the test so, then does each thing the test asks with `act` and
// tells it done, until the test ends it.
void serveShown(const std::function<void(const QString&)>& act = {});

} // namespace ombrix::test

// A machine without Xvfb or at-spi2-core skips these tests; CI, which installs them, fails without them.
#define SHOW_OR_SKIP(desktop, part)                                                                                    \
    if (!(desktop).missing().isEmpty()) {                                                                              \
        if (::ombrix::test::onCi())                                                                                    \
            FAIL() << (desktop).missing().toStdString();                                                               \
        GTEST_SKIP() << (desktop).missing().toStdString();                                                             \
    }                                                                                                                  \
    ASSERT_TRUE((desktop).show(part)) << (desktop).failure().toStdString()
