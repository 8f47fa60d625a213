#pragma once

#include "accounts/records/AccountsFleetView.h"
#include "accounts/service/AccountsStore.h" // its cancel tokens and lifetimes

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

class AccountsAPI;
class AccountsStore;

// The state of the fleet screen and what its controls do: the last fleet reply, the error of the last failed load,
// the session whose stop is being confirmed and the computers shown in full. The screen only draws it. Main thread
// only.
//
// Showing the screen loads the fleet as the service holds it, then asks it to gather it afresh from the linked
// computers; that task ends with the showing. Refresh, the row actions and a stop run to their end whatever becomes
// of the screen, but write nothing into a flow that is gone. Loads carry no counter: the last answer wins.
class NativeFleetFlow final : public QObject {
    Q_OBJECT
public:
    // Makes the request that opens the resume panel for a conversation on another computer.
    using ResumeMaker = std::function<std::shared_ptr<NativeResumeRequest>(const QString& kind, const QString& sid,
                                                                           const QString& title, const QString& from)>;

    static constexpr qsizetype kCollapsedSessions = 6;

    // The one button of a row; `none` when the row offers none.
    enum class Primary { none, open, reopen, resume };
    struct RowActions {
        Primary primary = Primary::none;
        bool bring = false;
        bool stop = false;
        bool hasMenu() const { return bring || stop; }
        friend bool operator==(const RowActions&, const RowActions&) = default;
    };

    NativeFleetFlow(AccountsStore& store, ResumeMaker resume, QObject* parent = nullptr);
    ~NativeFleetFlow() override;

    const std::optional<AccountsFleetView>& view() const { return m_view; }
    const std::optional<QString>& error() const { return m_error; }
    const std::optional<AccountsFleetSessionView>& stop() const { return m_stop; }
    const QSet<QString>& expanded() const { return m_expanded; }
    bool enabled() const;
    bool checking() const { return m_view && !m_view->pulled; }
    // A stop being confirmed: a screen built afresh would drop the question.
    bool holdsWork() const { return m_stop.has_value(); }

    // Words of the screen, in the page's language.
    QString text(const QString& french, const QString& english) const;
    QString statusWord(const AccountsFleetMachineView& machine) const;
    QString stateWord(const AccountsFleetSessionView& session) const;
    // "This computer" for this one, else its masked name.
    QString machineLabel(const AccountsFleetMachineView& machine) const;
    QString primaryTitle(Primary primary) const;
    QString showAllTitle(qsizetype count) const;

    // The sessions under one computer: all of them, and those shown now.
    QList<AccountsFleetSessionView> sessionsOf(const AccountsFleetMachineView& machine) const;
    QList<AccountsFleetSessionView> shownSessionsOf(const AccountsFleetMachineView& machine) const;
    // What a row offers, `moves` read from the current page.
    RowActions actions(const AccountsFleetMachineView& machine, const AccountsFleetSessionView& session) const;

    // The screen came on view, or left it.
    void shown();
    void hidden();
    // The screen is about to come on view: the loads of its showing start now, and the showing takes them over.
    // Dropped before the showing, they are cancelled as when the screen leaves the view.
    void prefetch();
    void dropPrefetch();
    void refresh();
    void showAll(const QString& machine);

    void open(const AccountsFleetSessionView& session);
    void bring(const AccountsFleetSessionView& session);
    // The stop is asked first, then answered once.
    void askStop(const AccountsFleetSessionView& session);
    void answerStop(bool confirmed);

signals:
    void changed();

private:
    QCoro::Task<> load(bool pull, CancelToken cancel = {});
    QCoro::Task<> appearing(CancelToken cancel);
    QCoro::Task<> refreshTask();
    QCoro::Task<> openTask(QString target);
    QCoro::Task<> stopTask(QString target);

    QPointer<AccountsStore> m_store;
    ResumeMaker m_resume;
    Lifetime m_life;
    std::optional<AccountsFleetView> m_view;
    std::optional<QString> m_error;
    std::optional<AccountsFleetSessionView> m_stop;
    QSet<QString> m_expanded;
    std::optional<CancelToken> m_appearance;
    bool m_prefetched = false;                  // the appearance running was started before the screen showed
    CancelToken m_gone = CancelToken::create(); // turned with the flow: its loads need answering no more
};

} // namespace ombrix
