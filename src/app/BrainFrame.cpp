#include "app/BrainFrame.h"

#include "foundation/RecordCodec.h"
#include "foundation/WrittenAddress.h"

#include <nlohmann/json.hpp>

#include <array>

namespace ombrix {

namespace {

using codec::Json;

constexpr std::array<std::string_view, 4> kLoopbackHosts = {"127.0.0.1", "localhost", "::1", "[::1]"};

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
        return BrainFrame::Payload(BrainFrame::Ready{QUrl(*url, QUrl::StrictMode), *url});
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
    const auto written = WrittenAddress::read(text);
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
