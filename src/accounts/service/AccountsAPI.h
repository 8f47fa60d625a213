#pragma once

#include "accounts/records/AccountsComputersView.h"
#include "accounts/records/AccountsFleetView.h"
#include "accounts/records/AccountsInstallCliReply.h"
#include "accounts/records/AccountsJSONValue.h"
#include "accounts/records/AccountsLinkState.h"
#include "accounts/records/AccountsMachinesView.h"
#include "accounts/records/AccountsMoveAsk.h"
#include "accounts/records/AccountsMovePlanView.h"
#include "accounts/records/AccountsMoveState.h"
#include "accounts/records/AccountsNoticeReply.h"
#include "accounts/records/AccountsPageState.h"
#include "accounts/records/AccountsReadyView.h"
#include "accounts/records/AccountsRequestInputs.h"
#include "accounts/records/AccountsSessionsView.h"
#include "accounts/records/AccountsSettingReplies.h"
#include "accounts/records/AccountsVerbReply.h"
#include "accounts/records/LoginPhase.h"
#include "accounts/service/AccountsAPIError.h"
#include "accounts/service/AccountsTransport.h"

#include <QMap>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

namespace ombrix {

template <typename T>
using AccountsTask = QCoro::Task<AccountsResult<T>>;

// A reply that is read as any JSON value and then dropped.
using AccountsDropped = std::monostate;

// The application's only client of the engine's loopback accounts service. It keeps the ready address's origin and
// access token, both fixed at construction; every call sends the token as the first query item and answers with the
// reply record, an AccountsAPIError, or AccountsCancellation when the caller turned its CancelToken.
//
// Shared by its holders; each call keeps the client alive until it ends, so a replaced client finishes its calls.
// Calls are made and awaited on the thread that created the client; none of them blocks it.
class AccountsAPI : public std::enable_shared_from_this<AccountsAPI> {
public:
    AccountsAPI(const AccountsAPI&) = delete;
    AccountsAPI& operator=(const AccountsAPI&) = delete;

    static constexpr double kDefaultTimeout = 30;
    static constexpr double kMaxTimeout = 120;

    // `readyAddress` is the text of the engine's ready address, checked as written. Without a transport the client
    // builds its own network transport.
    static AccountsResult<std::shared_ptr<AccountsAPI>> create(const QString& readyAddress,
                                                               std::shared_ptr<AccountsTransport> transport = {},
                                                               double timeout = kDefaultTimeout);

    // Whether a path lies under the service: "/api/accounts" itself or anything below "/api/accounts/".
    static bool isServicePath(const QString& path);

    // Scheme, host and port of the ready address, as written; it holds no secret.
    const QString& origin() const { return m_origin; }
    double timeout() const { return m_timeout; }
    bool ownsTransport() const { return m_ownsTransport; }

    AccountsTask<AccountsPageState> state(CancelToken cancel = {});
    AccountsTask<AccountsRefreshReply> refresh(CancelToken cancel = {});
    AccountsTask<AccountsSessionsView> sessions(CancelToken cancel = {});
    // `verb` is one of "read", "use", "forget", "reset-credit"; any other fails before anything is sent.
    AccountsTask<AccountsVerbReply> verb(QString verb, QString id, CancelToken cancel = {});
    AccountsTask<AccountsPrivacyReply> setEmailsHidden(bool hidden, CancelToken cancel = {});
    AccountsTask<AccountsVerbReply> rename(QString id, QString label, CancelToken cancel = {});
    AccountsTask<AccountsVerbReply> switchSession(AccountsSwitchSessionInput input, CancelToken cancel = {});
    AccountsTask<AccountsVerbReply> controlSession(AccountsControlSessionInput input, CancelToken cancel = {});
    AccountsTask<AccountsSoundsReply> sounds(bool on, CancelToken cancel = {});
    AccountsTask<AccountsNotifyReply> notifyOnce(bool on, CancelToken cancel = {});
    AccountsTask<AccountsKindFilterReply> kindFilter(std::optional<QString> kind, CancelToken cancel = {});
    AccountsTask<AccountsPriorityProjectReply> priorityProject(std::optional<QString> cwd, CancelToken cancel = {});
    AccountsTask<AccountsRotationReply> rotation(QString kind, bool on, CancelToken cancel = {});
    AccountsTask<AccountsInstallCliReply> installCli(CancelToken cancel = {});
    AccountsTask<AccountsLoginReply> startLogin(AccountsLoginInput input, CancelToken cancel = {});
    // The polls answer no state when the service answers JSON null.
    AccountsTask<std::optional<LoginPhase>> login(QString id, CancelToken cancel = {});
    AccountsTask<AccountsDropped> cancelLogin(QString ticket, CancelToken cancel = {});
    AccountsTask<AccountsDropped> openUrl(QString url, CancelToken cancel = {});
    AccountsTask<AccountsDropped> openTerminal(AccountsOpenTerminalInput input, CancelToken cancel = {});
    AccountsTask<AccountsMachinesView> machines(bool pull = false, CancelToken cancel = {});
    AccountsTask<AccountsMovePlanView> movePlan(AccountsMoveAsk ask, CancelToken cancel = {});
    AccountsTask<AccountsMoveReply> startMove(AccountsMoveAsk ask, CancelToken cancel = {});
    AccountsTask<std::optional<AccountsMoveState>> move(QString id, CancelToken cancel = {});
    AccountsTask<AccountsComputersView> computers(CancelToken cancel = {});
    // Without text, or with empty text, creates a link here; with text, joins the link that text names.
    AccountsTask<AccountsLinkReply> startLink(std::optional<QString> link, CancelToken cancel = {});
    AccountsTask<std::optional<AccountsLinkState>> link(QString id, CancelToken cancel = {});
    AccountsTask<AccountsDropped> cancelLink(QString ticket, CancelToken cancel = {});
    AccountsTask<AccountsNoticeReply> forgetComputer(QString name, CancelToken cancel = {});
    AccountsTask<AccountsNoticeReply> startDaemon(CancelToken cancel = {});
    AccountsTask<AccountsFleetView> fleet(bool pull = false, CancelToken cancel = {});
    AccountsTask<AccountsDropped> openSession(AccountsOpenSessionInput input, CancelToken cancel = {});
    AccountsTask<AccountsNoticeReply> closeSession(QString target, CancelToken cancel = {});
    AccountsTask<AccountsReadyView> ready(CancelToken cancel = {});
    AccountsTask<AccountsNoticeReply> installReady(AccountsInstallReadyInput input, CancelToken cancel = {});

private:
    AccountsAPI(QString origin, QString token, std::shared_ptr<AccountsTransport> transport, bool ownsTransport,
                double timeout);

    // A GET with the given query items after the token.
    template <typename T>
    AccountsTask<T> request(QString path, QMap<QString, QString> query, CancelToken cancel);
    // A POST of one JSON object, with the token as the only query item.
    template <typename T>
    AccountsTask<T> post(QString path, codec::Json body, CancelToken cancel);
    // Sends one request and answers the body of a 2xx answer.
    AccountsTask<QByteArray> exchange(QString path, QMap<QString, QString> query, std::optional<QByteArray> body,
                                      CancelToken cancel);

    QString m_origin;
    QString m_token;
    std::shared_ptr<AccountsTransport> m_transport;
    bool m_ownsTransport;
    double m_timeout;
};

} // namespace ombrix
