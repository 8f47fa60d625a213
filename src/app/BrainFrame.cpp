/*
 * Decodes one line of engine output into a typed frame: the marker is checked, the text after it
 * is parsed as a document, and the root's "kind" text chooses which reader fills the payload. A
 * missing marker, a root that is not an object, a missing or unknown kind, an unreadable record or
 * a ready address that is not loopback HTTP each yield no frame rather than a partial one.
 */
#include "app/BrainFrame.h"

#include "foundation/RecordCodec.h"
#include "foundation/WrittenAddress.h"

#include <array>

namespace ombrix {

namespace {

using codec::Value;

constexpr std::array<std::string_view, 4> kLoopbackHosts = {"127.0.0.1", "localhost", "::1", "[::1]"};

// Looks up one member by key; a member that is absent or not text both give nullopt.
std::optional<QString> textAt(const Value& object, std::string_view key) {
    Value found;
    std::size_t order[2] = {0, 0};
    QString text;
    if (!object.members(&key, 1, &found, order) || !found.readText(text))
        return std::nullopt;
    return text;
}

template <typename T>
std::optional<T> recordOf(const Value& object) {
    // The record starts value-initialised, and a failed read discards it whole rather than
    // returning a partly filled one.
    T value{};
    if (!codec::read(object, value, nullptr))
        return std::nullopt;
    return value;
}

template <typename T>
std::optional<BrainFrame::Payload> record(const Value& object) {
    if (auto value = recordOf<T>(object))
        return BrainFrame::Payload(std::move(*value));
    return std::nullopt;
}

// The frame is read straight from the parsed document: no tree of it is built on the way.
std::optional<BrainFrame::Payload> payloadOf(const Value& object) {
    const auto kind = textAt(object, "kind");
    if (!kind)
        return std::nullopt;
    if (*kind == QLatin1String("ready")) {
        const auto url = textAt(object, "url");
        if (!url || !BrainFrame::isLoopbackServiceAddress(*url))
            return std::nullopt;
        // Ready keeps both the strictly parsed URL and the text it came from.
        return BrainFrame::Payload(BrainFrame::Ready{QUrl(*url, QUrl::StrictMode), *url});
    }
    if (*kind == QLatin1String("tower"))
        return record<TowerFrame>(object);
    if (*kind == QLatin1String("waiting"))
        return record<WaitingFrame>(object);
    if (*kind == QLatin1String("overdue")) {
        auto overdue = recordOf<OverdueFrame>(object);
        if (!overdue)
            return std::nullopt;
        // Of an overdue record only its sessions are carried into the frame.
        return BrainFrame::Payload(BrainFrame::Overdue{std::move(overdue->sessions)});
    }
    if (*kind == QLatin1String("agents"))
        return record<AgentsFrame>(object);
    // A notify frame never fails: a missing title or body leaves that field at its default, so a
    // line holding only the kind "notify" still gives a notification.
    if (*kind == QLatin1String("notify")) {
        NotificationFrame notification;
        if (auto title = textAt(object, "title"))
            notification.title = *title;
        if (auto body = textAt(object, "body"))
            notification.body = *body;
        return BrainFrame::Payload(std::move(notification));
    }
    if (*kind == QLatin1String("service"))
        return record<ServiceFrame>(object);
    if (*kind == QLatin1String("onboarding"))
        return record<OnboardingFrame>(object);
    return std::nullopt;
}

} // namespace

bool BrainFrame::isMarked(const QString& line) { return line.startsWith(QLatin1String(marker.data(), marker.size())); }

// An address is accepted only when it reads with the scheme "http", its host is one of the four
// loopback spellings, and QUrl in strict mode also finds it valid; anything with the scheme
// "https" is refused.
bool BrainFrame::isLoopbackServiceAddress(const QString& text) {
    const auto written = WrittenAddress::read(text);
    if (!written || written->scheme != QLatin1String("http"))
        return false;
    bool loopback = false;
    // Both the bracketed and the bare IPv6 loopback are listed, so either spelling of the host
    // matches.
    for (const auto host : kLoopbackHosts)
        loopback = loopback || written->host == QLatin1String(host.data(), host.size());
    // QUrl only carries the address; it must also take it as a valid URL.
    return loopback && QUrl(text, QUrl::StrictMode).isValid();
}

std::optional<BrainFrame> BrainFrame::decode(const QString& line) {
    // The text overload checks the marker before converting to UTF-8, so unmarked lines skip the
    // conversion; the byte overload checks it again because it can also be called directly.
    if (!isMarked(line))
        return std::nullopt;
    const QByteArray utf8 = line.toUtf8();
    return decode(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<BrainFrame> BrainFrame::decode(std::string_view utf8Line) {
    if (!utf8Line.starts_with(marker))
        return std::nullopt;
    std::optional<Payload> payload;
    // Only the text after the marker is parsed; if the callback never runs or the root is not an
    // object, payload stays empty and no frame results.
    codec::withDocument(utf8Line.substr(marker.size()), [&](const Value& root) {
        if (root.kind() == Value::Kind::Object)
            payload = payloadOf(root);
    });
    if (!payload)
        return std::nullopt;
    return BrainFrame(std::move(*payload));
}

} // namespace ombrix
