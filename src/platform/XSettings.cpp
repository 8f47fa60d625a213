#include "platform/XSettings.h"

#include "platform/XcbAtom.h"

#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace ombrix {

namespace {

// The setting's kinds, as the manager numbers them.
enum class SettingKind : quint8 { integer = 0, string = 1, colour = 2 };
// Far more than any manager serves (xfsettingsd serves a few kilobytes); the bound keeps a broken property harmless.
constexpr quint32 kMostBytes = 1 << 20;

// Reads the served bytes front to back; every read past the end fails, and so does every read after it.
class Served {
public:
    Served(const QByteArray& bytes, bool bigEndian) : m_bytes(bytes), m_bigEndian(bigEndian) {}

    bool failed() const { return m_failed; }
    void skip(quint64 count) {
        if (m_failed || count > quint64(m_bytes.size() - m_at)) {
            m_failed = true;
            return;
        }
        m_at += qsizetype(count);
    }
    // Past a text of `count` bytes and its padding to four.
    void skipPadded(quint64 count) { skip(count + (4 - count % 4) % 4); }
    QByteArrayView text(quint64 count) {
        const qsizetype at = m_at;
        skipPadded(count);
        return m_failed ? QByteArrayView() : QByteArrayView(m_bytes).sliced(at, qsizetype(count));
    }
    quint8 card8() { return quint8(number(1)); }
    quint16 card16() { return quint16(number(2)); }
    quint32 card32() { return quint32(number(4)); }

private:
    quint32 number(int size) {
        const qsizetype at = m_at;
        skip(size);
        if (m_failed)
            return 0;
        quint32 value = 0;
        for (int i = 0; i < size; ++i) {
            const quint32 byte = quint8(m_bytes[at + (m_bigEndian ? i : size - 1 - i)]);
            value = (value << 8) | byte;
        }
        return value;
    }

    const QByteArray& m_bytes;
    bool m_bigEndian;
    qsizetype m_at = 0;
    bool m_failed = false;
};

// Frees an xcb reply when it goes.
template <typename Reply>
struct Owned {
    Reply* reply;
    ~Owned() { std::free(reply); }
    Reply* operator->() const { return reply; }
    explicit operator bool() const { return reply != nullptr; }
};

} // namespace

std::optional<qint32> XSettings::integer(QByteArrayView name) const {
    // The header: the byte order, three unused bytes, the serial and the number of settings.
    if (m_served.isEmpty() || quint8(m_served[0]) > 1)
        return std::nullopt;
    Served served(m_served, m_served[0] == 1);
    served.skip(4 + 4);
    const quint32 settings = served.card32();
    for (quint32 i = 0; i < settings && !served.failed(); ++i) {
        const auto kind = SettingKind(served.card8());
        served.skip(1);
        const QByteArrayView named = served.text(served.card16());
        served.skip(4); // the serial of its last change
        switch (kind) {
        case SettingKind::integer: {
            const auto value = qint32(served.card32());
            if (!served.failed() && named == name)
                return value;
            break;
        }
        case SettingKind::string:
            served.skipPadded(served.card32());
            break;
        case SettingKind::colour:
            served.skip(4 * 2);
            break;
        default:
            // A kind of setting unknown here: how long it is is unknown too, so nothing past it can be read.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::optional<XSettings> XSettings::read(xcb_connection_t* connection, int screen) {
    const quint32 manager = managerOf(connection, screen);
    if (!manager)
        return std::nullopt;
    return servedBy(connection, manager);
}

quint32 XSettings::managerOf(xcb_connection_t* connection, int screen) {
    const xcb_atom_t selection = xcbAtom(connection, "_XSETTINGS_S" + QByteArray::number(screen));
    if (selection == XCB_ATOM_NONE)
        return 0;
    const Owned<xcb_get_selection_owner_reply_t> owner{
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, selection), nullptr)};
    return owner ? owner->owner : quint32(XCB_NONE);
}

std::optional<XSettings> XSettings::servedBy(xcb_connection_t* connection, quint32 manager) {
    const xcb_atom_t property = xcbAtom(connection, "_XSETTINGS_SETTINGS");
    if (!manager || property == XCB_ATOM_NONE)
        return std::nullopt;
    // A manager that has just gone leaves no window to read: an error, which reads as no settings.
    const Owned<xcb_get_property_reply_t> served{xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, manager, property, property, 0, kMostBytes / 4), nullptr)};
    if (!served || served->format != 8)
        return std::nullopt;
    const auto* bytes = static_cast<const char*>(xcb_get_property_value(served.reply));
    return XSettings(QByteArray(bytes, xcb_get_property_value_length(served.reply)));
}

std::optional<XSettings> XSettings::application() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return std::nullopt;
    // GTK programs read the settings of their own screen; a desktop of one X screen (every current one) has screen 0.
    return read(x11->connection(), 0);
}

namespace {

// GTK's window scale as last served on the application's display; main thread only, as that display's connection is.
int& lastWindowScale() {
    static int last = 1;
    return last;
}

} // namespace

int XSettings::gtkWindowScale() {
    lastWindowScale() = windowScaleAfter(lastWindowScale(), application());
    return lastWindowScale();
}

void XSettings::keepServed(const XSettings& settings) {
    lastWindowScale() = windowScaleAfter(lastWindowScale(), settings);
}

int XSettings::windowScaleAfter(int last, const std::optional<XSettings>& served) {
    if (!served)
        return last;
    // GTK takes no scale below one.
    const std::optional<qint32> scale = served->integer(kWindowScale);
    return scale && *scale >= 1 ? *scale : last;
}

} // namespace ombrix
