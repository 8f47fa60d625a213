#include "app/BrainFrame.h"

#include "foundation/RecordCodec.h"

#include <nlohmann/json.hpp>

#include <array>

namespace ombrix {

namespace {

using codec::Json;

constexpr std::array<std::string_view, 4> kLoopbackHosts = {"127.0.0.1", "localhost", "::1", "[::1]"};

bool isSchemeCharacter(QChar c, bool first) {
    if (c.unicode() >= 0x80)
        return false;
    const char a = char(c.unicode());
    const bool letter = (a >= 'a' && a <= 'z') || (a >= 'A' && a <= 'Z');
    if (first)
        return letter;
    return letter || (a >= '0' && a <= '9') || a == '+' || a == '-' || a == '.';
}

// The scheme and host exactly as the text writes them; absent when the text is no absolute URL with an authority.
struct WrittenAddress {
    QString scheme;
    QString host;
};

std::optional<WrittenAddress> writtenAddress(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    for (qsizetype i = 0; i < colon; ++i)
        if (!isSchemeCharacter(text[i], i == 0))
            return std::nullopt;
    if (!QStringView(text).mid(colon + 1).startsWith(QLatin1String("//")))
        return std::nullopt;
    const qsizetype authorityStart = colon + 3;
    qsizetype authorityEnd = authorityStart;
    while (authorityEnd < text.size() && text[authorityEnd] != QLatin1Char('/') &&
           text[authorityEnd] != QLatin1Char('?') && text[authorityEnd] != QLatin1Char('#'))
        ++authorityEnd;
    QStringView authority = QStringView(text).mid(authorityStart, authorityEnd - authorityStart);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority = authority.mid(at + 1);
    QStringView host;
    QStringView rest;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        host = authority.left(close + 1);
        rest = authority.mid(close + 1);
    } else {
        const qsizetype portColon = authority.indexOf(QLatin1Char(':'));
        host = portColon < 0 ? authority : authority.left(portColon);
        rest = portColon < 0 ? QStringView() : authority.mid(portColon);
    }
    if (!rest.isEmpty()) {
        if (!rest.startsWith(QLatin1Char(':')))
            return std::nullopt;
        for (const QChar c : rest.mid(1))
            if (!c.isDigit() || c.unicode() >= 0x80)
                return std::nullopt;
    }
    return WrittenAddress{text.left(colon), host.toString()};
}

std::optional<QString> textAt(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return codec::textFrom(found->get_ref<const std::string&>());
}

template <typename T>
std::optional<BrainFrame::Payload> record(const Json& object) {
    if (auto value = codec::fromJson<T>(object))
        return BrainFrame::Payload(std::move(*value));
    return std::nullopt;
}

std::optional<BrainFrame::Payload> payloadOf(const Json& object) {
    const auto kind = textAt(object, "kind");
    if (!kind)
        return std::nullopt;
    if (*kind == QLatin1String("ready")) {
        const auto url = textAt(object, "url");
        if (!url || !BrainFrame::isLoopbackServiceAddress(*url))
            return std::nullopt;
        return BrainFrame::Payload(BrainFrame::Ready{QUrl(*url, QUrl::StrictMode)});
    }
    if (*kind == QLatin1String("tower"))
        return record<TowerFrame>(object);
    if (*kind == QLatin1String("waiting"))
        return record<WaitingFrame>(object);
    if (*kind == QLatin1String("overdue")) {
        auto overdue = codec::fromJson<OverdueFrame>(object);
        if (!overdue)
            return std::nullopt;
        return BrainFrame::Payload(BrainFrame::Overdue{std::move(overdue->sessions)});
    }
    if (*kind == QLatin1String("agents"))
        return record<AgentsFrame>(object);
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

bool BrainFrame::isLoopbackServiceAddress(const QString& text) {
    const auto written = writtenAddress(text);
    if (!written || written->scheme != QLatin1String("http"))
        return false;
    bool loopback = false;
    for (const auto host : kLoopbackHosts)
        loopback = loopback || written->host == QLatin1String(host.data(), host.size());
    // QUrl only carries the address; it must also take it as a valid URL.
    return loopback && QUrl(text, QUrl::StrictMode).isValid();
}

std::optional<BrainFrame> BrainFrame::decode(const QString& line) {
    if (!isMarked(line))
        return std::nullopt;
    const QByteArray utf8 = line.toUtf8();
    return decode(std::string_view(utf8.constData(), size_t(utf8.size())));
}

std::optional<BrainFrame> BrainFrame::decode(std::string_view utf8Line) {
    if (!utf8Line.starts_with(marker))
        return std::nullopt;
    const auto json = codec::parseDocument(utf8Line.substr(marker.size()));
    if (!json || !json->is_object())
        return std::nullopt;
    auto payload = payloadOf(*json);
    if (!payload)
        return std::nullopt;
    return BrainFrame(std::move(*payload));
}

} // namespace ombrix
