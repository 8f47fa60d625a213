#pragma once

#include "accounts/moves/NativeResumeRequest.h"
#include "accounts/records/AccountsMachinesView.h"
#include "accounts/records/AccountsMoveAsk.h"
#include "accounts/records/AccountsMovePlanView.h"
#include "foundation/CancelToken.h"
#include "foundation/Lifetime.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

class AccountsStore;
class NativeMoveOperation;

// The state of the resume panel and everything it does: the linked computers, the plan for the chosen one, the
// move it starts and the way out. The panel only draws it. Main thread only.
//
// Plan requests are ordered by a generation: only the reply of the latest one is applied, whatever the order in
// which replies arrive. The start-up work is tied to the panel and cancelled with it; the work a control starts
// runs to its end but writes nothing once the panel is gone.
class NativeResumeFlow final : public QObject {
    Q_OBJECT
public:
    static constexpr double kInitialHeight = 520;
    static constexpr double kLeastHeight = 220;
    static constexpr double kMostHeight = 520;
    // The header and the rule under it, added to the content's height.
    static constexpr double kChromeHeight = 55;

    // What the content column shows below the conversation's title.
    enum class Content { nothing, picker, plan, progress };
    // How a held plan reply is laid out.
    enum class PlanLayout { none, refused, back, forward };

    NativeResumeFlow(AccountsStore& store, NativeResumeRequest request, std::function<void(double)> measured = {});
    ~NativeResumeFlow() override;

    const NativeResumeRequest& request() const { return m_request; }
    const std::optional<AccountsMachinesView>& machines() const { return m_machines; }
    const std::optional<AccountsMovePlanView>& plan() const { return m_plan; }
    const std::optional<AccountsMoveAsk>& plannedAsk() const { return m_plannedAsk; }
    const std::optional<QString>& chosen() const { return m_chosen; }
    const QString& selectedCLI() const { return m_selectedCLI; }
    const std::optional<QString>& error() const { return m_error; }
    bool loading() const { return m_loading; }
    int generation() const { return m_generation; }
    const std::shared_ptr<NativeMoveOperation>& operation() const { return m_operation; }
    double panelHeight() const { return m_panelHeight; }

    // The move the panel's state describes: back from `from`, or to the chosen computer with another agent kind
    // only when one other than the conversation's own was picked.
    std::optional<AccountsMoveAsk> ask() const;
    // The held plan answers the ask as it stands (both absent counts as current).
    bool planCurrent() const;

    Content content() const;
    static PlanLayout planLayout(const AccountsMovePlanView& plan);
    // "Close" and "Another move" show only once the attached move no longer runs: a missed status on a running
    // move is shown above it, without them.
    bool offersMoveButtons() const;
    // Whether a computer of the list can be picked now.
    bool canChoose(const AccountsMachineView& machine) const;
    // The forward plan's Move or Hand off button.
    bool actionEnabled() const;
    // The agent kinds the conversation may continue with: its own first, then the page's other designated kinds.
    QList<QString> agentChoices() const;

    // Whether the panel shows nothing yet but the conversation's title, its first answer (the computers, or the plan
    // for a conversation that is away) on its way: its height is not the panel's own yet.
    bool awaiting() const;

    // The start-up work, once each time the panel comes on screen; cancelled by `stop` and with the panel.
    void begin();
    void stop();

    QCoro::Task<> loadMachines(bool pull, CancelToken cancel = {});
    QCoro::Task<> makePlan(CancelToken cancel = {});

    // The controls.
    void choose(const QString& machine);
    void chooseAgent(const QString& kind);
    void refresh();
    void anotherComputer();
    void anotherMove();
    void tryAgain();
    void connectAccount();
    void execute();
    void close();

    // The height of the content column, as measured; a height that is not finite or not above zero is ignored.
    void fitHeight(double contentHeight);

signals:
    void changed();
    // The panel is to go away. The store's pending request has been cleared already when it was this one.
    void dismissRequested();

private:
    QCoro::Task<> startUp(CancelToken cancel);
    QCoro::Task<> reloadMachines(CancelToken cancel);
    void attach(std::shared_ptr<NativeMoveOperation> operation);
    void dismiss();

    Lifetime m_life;
    QPointer<AccountsStore> m_store;
    const NativeResumeRequest m_request;
    std::function<void(double)> m_measured;

    std::optional<AccountsMachinesView> m_machines;
    std::optional<AccountsMovePlanView> m_plan;
    std::optional<AccountsMoveAsk> m_plannedAsk;
    std::optional<QString> m_chosen;
    QString m_selectedCLI;
    std::optional<QString> m_error;
    bool m_loading = false;
    int m_generation = 0;
    std::shared_ptr<NativeMoveOperation> m_operation;
    QMetaObject::Connection m_following;
    double m_panelHeight = kInitialHeight;
    CancelToken m_startUp;
};

} // namespace ombrix
