/*
 * A client for the accounts service under `/api/accounts`. `create` reads a ready address into an
 * origin and a token. Each endpoint builds a query or a JSON body and passes through `request`
 * (GET) or `post` (POST) to `exchange`, which sends it over the transport under a time limit and
 * the caller's cancel. `exchange` gives back the raw body of a 2xx answer or an error, and
 * `readReply` decodes that body into the endpoint's type through `ReplyReader`. The token rides in
 * every URL as `t` and is blotted out of refusal texts.
 */
#include "accounts/service/AccountsAPI.h"

#include "accounts/records/AccountsFlow.h"
#include "accounts/service/AccountsNetworkTransport.h"
#include "foundation/WrittenAddress.h"

#include <nlohmann/json.hpp>

#include <QStringList>
#include <QTimer>

#include <cmath>

namespace ombrix {

namespace {

// Every path `exchange` sends must be this one or lie below it (`isServicePath`).
const QString kServicePath = QStringLiteral("/api/accounts");
const QString kIdKey = QStringLiteral("id");
const QString kRefusedText = QStringLiteral("Request refused");
const QString kRedacted = QStringLiteral("[redacted]");
// The only verbs `verb` accepts; any other is refused before a request is built.
const QStringList kAccountVerbs = {QStringLiteral("read"), QStringLiteral("use"), QStringLiteral("forget"),
                                   QStringLiteral("reset-credit")};
// Sent by `machines` and `fleet` when asked for a fresh read; otherwise they send no query beyond
// the token.
const QMap<QString, QString> kFreshRead = {{QStringLiteral("pull"), QStringLiteral("1")}};

// ---- the ready address, read as written ----------------------------------------------------------------------------

struct ReadyAddress {
    QString origin;
    QString token;
};

// Applies the construction rules in their order to the address as written; any broken rule makes it unusable.
std::optional<ReadyAddress> readReadyAddress(const QString& text) {
    const auto address = WrittenAddress::read(text);
    if (!address)
        return std::nullopt;
    if (address->scheme != u"http" && address->scheme != u"https")
        return std::nullopt;
    if (address->host.isEmpty())
        return std::nullopt;
    // A user or a password, even an empty one, is refused.
    if (address->userInfo)
        return std::nullopt;
    // Only the first "t" counts, even when it is empty and a later one is not.
    const auto token = address->firstQueryValue(u"t");
    // A missing `t` and an empty first `t` both fail, so `create` never builds a client with an
    // empty token.
    if (!token || token->isEmpty())
        return std::nullopt;

    QString origin = address->scheme + QStringLiteral("://") + address->host;
    if (address->port && !address->port->isEmpty())
        origin += QLatin1Char(':') + *address->port;
    // What QUrl cannot carry cannot be reached either.
    const QUrl carried(origin + QLatin1Char('/'), QUrl::StrictMode);
    if (!carried.isValid() || carried.host().isEmpty())
        return std::nullopt;
    return ReadyAddress{origin, *token};
}

// ---- requests and answers ----------------------------------------------------------------------------------------

// Everything but the unreserved characters is escaped, "+" included: the service would read a bare "+" as a space.
QByteArray encoded(const QString& text) { return QUrl::toPercentEncoding(text); }

// The text of a refusal: the first non-empty text among "error", "why" and "notice" of an object body, with the
// access token blotted out; "Request refused" for any other body.
QString refusalMessage(const QByteArray& body, const QString& token) {
    // Any body that is not a JSON object, an empty or unreadable one included, falls to the fixed
    // text.
    const auto value = AccountsJSONValue::decode(std::string_view(body.constData(), size_t(body.size())));
    if (!value || !value->object())
        return kRefusedText;
    // Tried in this order, so an "error" text wins over "why" when both are present; a member that
    // is not a string is skipped.
    for (const char* key : {"error", "why", "notice"}) {
        const auto member = value->object()->constFind(QString::fromLatin1(key));
        if (member == value->object()->cend())
            continue;
        const QString* text = member->string();
        if (!text || text->isEmpty())
            continue;
        QString message = *text;
        // Every occurrence of the token is replaced, so an answer that echoes the request URL
        // shows no token.
        message.replace(token, kRedacted);
        return message;
    }
    return kRefusedText;
}

template <typename T>
struct ReplyReader {
    // The general case: the body must decode into `T`, or the reply counts as unreadable.
    static std::optional<T> read(std::string_view body) { return codec::decode<T>(body); }
};

// The polls: JSON null is "no state", not an unreadable answer.
template <typename State>
struct ReplyReader<std::optional<State>> {
    static std::optional<std::optional<State>> read(std::string_view body) {
        return decodeAccountsFlowPoll<State>(body);
    }
};

// Dropped replies must still be some JSON value.
template <>
struct ReplyReader<AccountsDropped> {
    static std::optional<AccountsDropped> read(std::string_view body) {
        if (!AccountsJSONValue::decode(body))
            return std::nullopt;
        return AccountsDropped{};
    }
};

template <typename T>
AccountsResult<T> readReply(AccountsResult<QByteArray> answer) {
    // A transport or service error passes through unchanged, a cancelled answer becomes a
    // cancellation, and only a value reaches decoding.
    if (const auto* failure = answer.error())
        return *failure;
    if (answer.isCancelled())
        return AccountsCancellation{};
    const QByteArray& body = answer.value();
    auto reply = ReplyReader<T>::read(std::string_view(body.constData(), size_t(body.size())));
    if (!reply)
        return AccountsAPIError::invalidPayload();
    return std::move(*reply);
}

using TextBody = QMap<QString, QString>;
using FlagBody = QMap<QString, bool>;
using ValueBody = QMap<QString, AccountsJSONValue>;

AccountsJSONValue textOrNull(const std::optional<QString>& text) {
    // An absent value goes out as JSON null rather than being left out of the body; `startLink`
    // instead leaves out its empty link.
    return text ? AccountsJSONValue(*text) : AccountsJSONValue(nullptr);
}

} // namespace

bool AccountsAPI::isServicePath(const QString& path) {
    // "/api/accounts" and "/api/accounts/x" pass; "/api/accountsx" does not, since the prefix must
    // be followed by a slash.
    return path == kServicePath || path.startsWith(kServicePath + QLatin1Char('/'));
}

// ---- construction ---------------------------------------------------------------------------------------------------

AccountsAPI::AccountsAPI(QString origin, QString token, std::shared_ptr<AccountsTransport> transport,
                         bool ownsTransport, double timeout)
    : m_origin(std::move(origin)),
      m_token(std::move(token)),
      m_transport(std::move(transport)),
      m_ownsTransport(ownsTransport),
      m_timeout(timeout) {}

AccountsResult<std::shared_ptr<AccountsAPI>>
AccountsAPI::create(const QString& readyAddress, std::shared_ptr<AccountsTransport> transport, double timeout) {
    // The address is judged first: a bad address wins over a bad timeout.
    auto address = readReadyAddress(readyAddress);
    if (!address)
        return AccountsAPIError::invalidReadyURL();
    // Zero, negatives, NaN, infinities and anything above `kMaxTimeout` are refused, so the timer
    // in `exchange` always gets a positive finite limit.
    if (!std::isfinite(timeout) || !(timeout > 0) || timeout > kMaxTimeout)
        return AccountsAPIError::invalidTimeout();
    // With no transport given, the client makes a network transport of its own and records that it
    // owns it.
    const bool owns = !transport;
    if (owns)
        transport = std::make_shared<AccountsNetworkTransport>();
    // Held by a shared_ptr from the start: `exchange` calls `shared_from_this`, which needs one.
    return std::shared_ptr<AccountsAPI>(
        new AccountsAPI(std::move(address->origin), std::move(address->token), std::move(transport), owns, timeout));
}

// ---- the pipeline ---------------------------------------------------------------------------------------------------

AccountsTask<QByteArray> AccountsAPI::exchange(QString path, QMap<QString, QString> query,
                                               std::optional<QByteArray> body, CancelToken cancel) {
    const auto self = shared_from_this(); // a replaced client still finishes this call
    // Checked before anything else, so a path outside the service never reaches the transport.
    if (!isServicePath(path))
        co_return AccountsAPIError::invalidRequest();

    AccountsTransportRequest request;
    // The method follows the body alone: any call with a body, even an empty one, is a POST.
    request.method = body ? QByteArrayLiteral("POST") : QByteArrayLiteral("GET");
    request.path = path;
    // The path keeps its slashes, and the token is always the first query item. A caller's own "t"
    // would only add a second one after it.
    QByteArray url = m_origin.toUtf8() + QUrl::toPercentEncoding(path, "/") + "?t=" + encoded(m_token);
    // QMap walks its names in ascending order, which is the order the service expects after the token.
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        url += '&' + encoded(it.key()) + '=' + encoded(it.value());
        // The transport also gets the query unencoded, in the same order as in the URL.
        request.query.append({it.key(), it.value()});
    }
    // A URL that strict parsing rejects ends the call as an invalid request before any network
    // work.
    request.url = QUrl::fromEncoded(url, QUrl::StrictMode);
    if (!request.url.isValid())
        co_return AccountsAPIError::invalidRequest();
    request.headers.append({QByteArrayLiteral("Accept"), QByteArrayLiteral("application/json")});
    if (body)
        request.headers.append({QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json")});
    request.body = std::move(body);

    // The time limit and the caller's cancel both end the exchange through one switch of its own; the timer
    // remembers that it fired, since the transport reports both the same way.
    const auto exchangeCancel = CancelToken::create();
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &limit, [&timedOut, exchangeCancel] {
        timedOut = true;
        exchangeCancel.cancel();
    });
    QObject callerLink;
    cancel.onCancel(&callerLink, [exchangeCancel] { exchangeCancel.cancel(); });
    // Seconds become whole milliseconds, rounded up, with at least 1: 2.5 gives 2500 ms, and
    // 0.0004 gives 1 ms.
    limit.start(std::chrono::milliseconds(std::max<qint64>(1, qint64(std::ceil(m_timeout * 1000)))));

    auto result = co_await m_transport->send(std::move(request), exchangeCancel);
    // Stopped as soon as the send returns, so the limit cannot mark an answer that already arrived
    // as timed out.
    limit.stop();

    if (const auto* failure = std::get_if<AccountsTransportFailure>(&result)) {
        // The timer is checked first: a timeout, which the transport reports as a cancel, still
        // reads as a timeout and not as the caller's cancellation.
        if (timedOut)
            co_return AccountsAPIError::transport(AccountsAPIError::kTimedOutCode);
        // A failure after the caller cancelled counts as a cancellation even when the transport
        // gave another code.
        if (failure->code == AccountsTransportFailure::kCancelledCode || cancel.isCancelled())
            co_return AccountsCancellation{};
        co_return AccountsAPIError::transport(failure->code);
    }
    auto& reply = std::get<AccountsTransportReply>(result);
    // A reply without a status cannot be judged either way and counts as invalid.
    if (!reply.status)
        co_return AccountsAPIError::invalidResponse();
    const int status = *reply.status;
    // An answer that arrived is the answer, even when the caller cancelled meanwhile.
    if (status >= 200 && status <= 299) {
        // A success body cut short is never decoded; a refusal whose body was too large still gets
        // the fixed text below.
        if (reply.bodyTooLarge)
            co_return AccountsAPIError::invalidPayload();
        co_return std::move(reply.body);
    }
    // Any status outside 200–299, redirects included, is a refusal carrying the status and the
    // service's own text.
    co_return AccountsAPIError::refused(status,
                                        reply.bodyTooLarge ? kRefusedText : refusalMessage(reply.body, m_token));
}

template <typename T>
AccountsTask<T> AccountsAPI::request(QString path, QMap<QString, QString> query, CancelToken cancel) {
    auto answer = co_await exchange(std::move(path), std::move(query), std::nullopt, std::move(cancel));
    co_return readReply<T>(std::move(answer));
}

template <typename T>
AccountsTask<T> AccountsAPI::post(QString path, codec::Json body, CancelToken cancel) {
    std::optional<QByteArray> bytes;
    // Encoding happens before any exchange; a throw from `codec::dump` is caught here so the
    // coroutine ends with an error instead.
    try {
        const std::string text = codec::dump(body);
        bytes = QByteArray(text.data(), qsizetype(text.size()));
    } catch (const codec::Json::exception&) {
        // A body that does not encode is an invalid request; nothing is sent.
    }
    if (!bytes)
        co_return AccountsAPIError::invalidRequest();
    auto answer = co_await exchange(std::move(path), {}, std::move(bytes), std::move(cancel));
    co_return readReply<T>(std::move(answer));
}

// ---- the endpoints --------------------------------------------------------------------------------------------------

AccountsTask<AccountsPageState> AccountsAPI::state(CancelToken cancel) {
    // The page state is read from the service root itself, with no query beyond the token.
    return request<AccountsPageState>(kServicePath, {}, std::move(cancel));
}

AccountsTask<AccountsRefreshReply> AccountsAPI::refresh(CancelToken cancel) {
    return post<AccountsRefreshReply>(QStringLiteral("/api/accounts/refresh"), codec::toJson(ValueBody{}),
                                      std::move(cancel));
}

AccountsTask<AccountsSessionsView> AccountsAPI::sessions(CancelToken cancel) {
    return request<AccountsSessionsView>(QStringLiteral("/api/accounts/sessions"), {}, std::move(cancel));
}

AccountsTask<AccountsVerbReply> AccountsAPI::verb(QString verb, QString id, CancelToken cancel) {
    // Only the listed verbs become paths, so no other text can reach another endpoint under
    // `/api/accounts` through this call.
    if (!kAccountVerbs.contains(verb))
        co_return AccountsAPIError::invalidRequest();
    // Built outside the awaited expression: g++ 12 cannot hold string literals in a coroutine's temporaries.
    auto body = codec::toJson(TextBody{{kIdKey, id}});
    // Posts to "/api/accounts/" plus the verb, as in "/api/accounts/forget", with the body {"id":
    // id}.
    co_return co_await post<AccountsVerbReply>(kServicePath + QLatin1Char('/') + verb, std::move(body),
                                               std::move(cancel));
}

AccountsTask<AccountsPrivacyReply> AccountsAPI::setEmailsHidden(bool hidden, CancelToken cancel) {
    return post<AccountsPrivacyReply>(QStringLiteral("/api/accounts/privacy"),
                                      codec::toJson(FlagBody{{QStringLiteral("hidden"), hidden}}), std::move(cancel));
}

AccountsTask<AccountsVerbReply> AccountsAPI::rename(QString id, QString label, CancelToken cancel) {
    return post<AccountsVerbReply>(
        QStringLiteral("/api/accounts/rename"),
        codec::toJson(TextBody{{QStringLiteral("id"), id}, {QStringLiteral("label"), label}}), std::move(cancel));
}

AccountsTask<AccountsVerbReply> AccountsAPI::switchSession(AccountsSwitchSessionInput input, CancelToken cancel) {
    // The input types supply their own JSON through `codec::toJson`; this call adds only the path.
    return post<AccountsVerbReply>(QStringLiteral("/api/accounts/switch"), codec::toJson(input), std::move(cancel));
}

AccountsTask<AccountsVerbReply> AccountsAPI::controlSession(AccountsControlSessionInput input, CancelToken cancel) {
    return post<AccountsVerbReply>(QStringLiteral("/api/accounts/control"), codec::toJson(input), std::move(cancel));
}

AccountsTask<AccountsSoundsReply> AccountsAPI::sounds(bool on, CancelToken cancel) {
    return post<AccountsSoundsReply>(QStringLiteral("/api/accounts/sounds"),
                                     codec::toJson(FlagBody{{QStringLiteral("on"), on}}), std::move(cancel));
}

AccountsTask<AccountsNotifyReply> AccountsAPI::notifyOnce(bool on, CancelToken cancel) {
    return post<AccountsNotifyReply>(QStringLiteral("/api/accounts/notify"),
                                     codec::toJson(FlagBody{{QStringLiteral("on"), on}}), std::move(cancel));
}

AccountsTask<AccountsKindFilterReply> AccountsAPI::kindFilter(std::optional<QString> kind, CancelToken cancel) {
    // A kind left unset goes out as {"kind": null}, which differs from an empty string.
    return post<AccountsKindFilterReply>(QStringLiteral("/api/accounts/kind-filter"),
                                         codec::toJson(ValueBody{{QStringLiteral("kind"), textOrNull(kind)}}),
                                         std::move(cancel));
}

AccountsTask<AccountsPriorityProjectReply> AccountsAPI::priorityProject(std::optional<QString> cwd,
                                                                        CancelToken cancel) {
    return post<AccountsPriorityProjectReply>(QStringLiteral("/api/accounts/priority-project"),
                                              codec::toJson(ValueBody{{QStringLiteral("cwd"), textOrNull(cwd)}}),
                                              std::move(cancel));
}

AccountsTask<AccountsRotationReply> AccountsAPI::rotation(QString kind, bool on, CancelToken cancel) {
    return post<AccountsRotationReply>(
        QStringLiteral("/api/accounts/rotate"),
        codec::toJson(ValueBody{{QStringLiteral("kind"), AccountsJSONValue(kind)}, {QStringLiteral("on"), on}}),
        std::move(cancel));
}

AccountsTask<AccountsInstallCliReply> AccountsAPI::installCli(CancelToken cancel) {
    return post<AccountsInstallCliReply>(QStringLiteral("/api/accounts/install-cli"), codec::toJson(ValueBody{}),
                                         std::move(cancel));
}

AccountsTask<AccountsLoginReply> AccountsAPI::startLogin(AccountsLoginInput input, CancelToken cancel) {
    return post<AccountsLoginReply>(QStringLiteral("/api/accounts/login"), codec::toJson(input), std::move(cancel));
}

AccountsTask<std::optional<LoginPhase>> AccountsAPI::login(QString id, CancelToken cancel) {
    // A poll: the GET carries the id as a query, and a JSON null answer reads as no phase rather
    // than as an unreadable reply.
    return request<std::optional<LoginPhase>>(QStringLiteral("/api/accounts/login"), {{QStringLiteral("id"), id}},
                                              std::move(cancel));
}

AccountsTask<AccountsDropped> AccountsAPI::cancelLogin(QString ticket, CancelToken cancel) {
    // The reply carries nothing to read, but it must still be some JSON value, or it counts as an
    // invalid payload.
    return post<AccountsDropped>(QStringLiteral("/api/accounts/login/cancel"),
                                 codec::toJson(TextBody{{QStringLiteral("ticket"), ticket}}), std::move(cancel));
}

AccountsTask<AccountsDropped> AccountsAPI::openUrl(QString url, CancelToken cancel) {
    return post<AccountsDropped>(QStringLiteral("/api/accounts/open-url"),
                                 codec::toJson(TextBody{{QStringLiteral("url"), url}}), std::move(cancel));
}

AccountsTask<AccountsDropped> AccountsAPI::openTerminal(AccountsOpenTerminalInput input, CancelToken cancel) {
    return post<AccountsDropped>(QStringLiteral("/api/accounts/open-terminal"), codec::toJson(input),
                                 std::move(cancel));
}

AccountsTask<AccountsMachinesView> AccountsAPI::machines(bool pull, CancelToken cancel) {
    // With `pull` the query adds pull=1 after the token; without it only the token is sent.
    return request<AccountsMachinesView>(QStringLiteral("/api/accounts/machines"), pull ? kFreshRead : TextBody{},
                                         std::move(cancel));
}

AccountsTask<AccountsMovePlanView> AccountsAPI::movePlan(AccountsMoveAsk ask, CancelToken cancel) {
    // The ask supplies its own query for the plan here and its own JSON for `startMove`, so both
    // calls describe the same move.
    return request<AccountsMovePlanView>(QStringLiteral("/api/accounts/move-plan"), ask.query(), std::move(cancel));
}

AccountsTask<AccountsMoveReply> AccountsAPI::startMove(AccountsMoveAsk ask, CancelToken cancel) {
    return post<AccountsMoveReply>(QStringLiteral("/api/accounts/move"), ask.toJson(), std::move(cancel));
}

AccountsTask<std::optional<AccountsMoveState>> AccountsAPI::move(QString id, CancelToken cancel) {
    // A poll like `login`: JSON null means no move state, not a failure.
    return request<std::optional<AccountsMoveState>>(QStringLiteral("/api/accounts/move"), {{QStringLiteral("id"), id}},
                                                     std::move(cancel));
}

AccountsTask<AccountsComputersView> AccountsAPI::computers(CancelToken cancel) {
    return request<AccountsComputersView>(QStringLiteral("/api/accounts/computers"), {}, std::move(cancel));
}

AccountsTask<AccountsLinkReply> AccountsAPI::startLink(std::optional<QString> link, CancelToken cancel) {
    TextBody body;
    // An absent and an empty link both leave the key out, so the service receives {} for either.
    if (link && !link->isEmpty())
        body.insert(QStringLiteral("link"), *link);
    return post<AccountsLinkReply>(QStringLiteral("/api/accounts/link"), codec::toJson(body), std::move(cancel));
}

AccountsTask<std::optional<AccountsLinkState>> AccountsAPI::link(QString id, CancelToken cancel) {
    return request<std::optional<AccountsLinkState>>(QStringLiteral("/api/accounts/link"), {{QStringLiteral("id"), id}},
                                                     std::move(cancel));
}

AccountsTask<AccountsDropped> AccountsAPI::cancelLink(QString ticket, CancelToken cancel) {
    return post<AccountsDropped>(QStringLiteral("/api/accounts/link/cancel"),
                                 codec::toJson(TextBody{{QStringLiteral("ticket"), ticket}}), std::move(cancel));
}

AccountsTask<AccountsNoticeReply> AccountsAPI::forgetComputer(QString name, CancelToken cancel) {
    return post<AccountsNoticeReply>(QStringLiteral("/api/accounts/computer/forget"),
                                     codec::toJson(TextBody{{QStringLiteral("name"), name}}), std::move(cancel));
}

AccountsTask<AccountsNoticeReply> AccountsAPI::startDaemon(CancelToken cancel) {
    return post<AccountsNoticeReply>(QStringLiteral("/api/accounts/daemon/start"), codec::toJson(ValueBody{}),
                                     std::move(cancel));
}

AccountsTask<AccountsFleetView> AccountsAPI::fleet(bool pull, CancelToken cancel) {
    // Same rule as `machines`: pull=1 only when a fresh read is asked for.
    return request<AccountsFleetView>(QStringLiteral("/api/accounts/fleet"), pull ? kFreshRead : TextBody{},
                                      std::move(cancel));
}

AccountsTask<AccountsDropped> AccountsAPI::openSession(AccountsOpenSessionInput input, CancelToken cancel) {
    return post<AccountsDropped>(QStringLiteral("/api/accounts/fleet/open"), codec::toJson(input), std::move(cancel));
}

AccountsTask<AccountsNoticeReply> AccountsAPI::closeSession(QString target, CancelToken cancel) {
    // Answered with a notice reply, decoded by the general reader like the other notice endpoints.
    return post<AccountsNoticeReply>(QStringLiteral("/api/accounts/fleet/close"),
                                     codec::toJson(TextBody{{QStringLiteral("target"), target}}), std::move(cancel));
}

AccountsTask<AccountsReadyView> AccountsAPI::ready(CancelToken cancel) {
    return request<AccountsReadyView>(QStringLiteral("/api/accounts/ready"), {}, std::move(cancel));
}

AccountsTask<AccountsNoticeReply> AccountsAPI::installReady(AccountsInstallReadyInput input, CancelToken cancel) {
    return post<AccountsNoticeReply>(QStringLiteral("/api/accounts/ready/install"), codec::toJson(input),
                                     std::move(cancel));
}

} // namespace ombrix
