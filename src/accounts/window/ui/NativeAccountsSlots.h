#pragma once

#include "accounts/records/AccountUsageByTranscriptView.h"
#include "accounts/records/AccountView.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QDialog;

namespace ombrix {

class AccountsStore;
class NativeAccountsRoot;
struct NativeResumeRequest;

// A page of the accounts window. The window keeps a page for as long as its identity stays (the route, and for an
// agent or account page its kind or account) and calls `reload` whenever the store publishes while the page is
// shown: a page updates its widgets in place, so open menus, disclosures, hover and scrolling survive.
class NativePage : public QWidget {
    Q_OBJECT
public:
    // How long an opening waits for the first answer a page or a sheet awaits before it shows without it.
    static constexpr std::chrono::milliseconds kAnswerWait{400};

    using QWidget::QWidget;
    virtual void reload() {}
    // Called before Tab (`next`) or Shift+Tab moves the focus on from `from`, a control of the window: a page that
    // builds its rows as they are reached builds the ones the move must find.
    virtual void prepareFocusStep(QWidget* from, bool next) {
        (void)from;
        (void)next;
    }
    // Whether the page stands in (a spinner) for what its first answer, on its way, will show: its height is not
    // the page's yet. An opening of the popover waits a moment for the answer; past that moment it opens at the
    // height of what the page shows then, and the answer changes that height once.
    virtual bool awaiting() const { return false; }
    // Asks for that first answer now, while the page is not shown yet, instead of when it shows.
    virtual void prefetch() {}
    // The opening that asked for it was given up before it showed: what it asked is dropped, answered or not, and
    // the page awaits again; its next showing asks anew rather than show an answer read for nobody, maybe long ago.
    virtual void dropPrefetch() {}
    // Whether the page runs work the user started that a page built afresh would lose (a link or a sign-in on its
    // way, an installation awaited): its route opened again keeps it rather than start it over.
    virtual bool holdsWork() const { return false; }
    // Built afresh in place of `earlier`, a page of the same route that holds no work: the keyboard that stood on a
    // control of `earlier` goes, once this page shows it, to its like here (the same control of the row that shows the
    // same thing), or to the first control where it is gone.
    virtual void takeKeyboardFrom(const NativePage& earlier) { (void)earlier; }

signals:
    // The page no longer awaits its first answer: it came, or its failure did.
    void arrived();
    // The page gave the keyboard to `control` of its own accord, not by a key or a click of the user's (content
    // built anew handing it on): the window brings the control into sight.
    void placedKeyboard(QWidget* control);
    // The page held the keyboard for content that came without a control to take it: the window gives it to one of
    // its own.
    void returnedKeyboard();

protected:
    // Called by a page each time what it shows changes: tells `arrived` once it no longer awaits.
    void followAwaiting() {
        const bool now = awaiting();
        if (std::exchange(m_awaited, now) && !now)
            emit arrived();
    }

private:
    bool m_awaited = false;
};

// The measurement details of transcript-based usage: collapsed under its own disclosure on an agent page, inline
// on an account page. The page hands it its record on every reload.
class NativeUsagePane : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    virtual void setUsage(const std::optional<AccountUsageByTranscriptView>& usage) = 0;
};

// The views that other parts of the application give the accounts window, one plug point each. An absent factory
// leaves its place empty: the page's title over nothing, no details, no sheet.
struct NativeAccountsSlots {
    // The page of one account (the route "account"); built afresh for another account.
    std::function<NativePage*(NativeAccountsRoot& root, const QString& accountId)> accountPage;
    // The settings page.
    std::function<NativePage*(NativeAccountsRoot& root)> preferences;
    // The one view of the routes "add", "computers", "fleet" and "ready": made once and kept, it follows the
    // store's route itself, so a sign-in or a link survives leaving and closing the popover.
    std::function<NativePage*(AccountsStore& store)> secondary;
    // The list of moves still followed, shown above the page while the store holds any.
    std::function<QWidget*(AccountsStore& store)> moveFollowUp;
    // The conversations resting on an account, inside its page; absent, the page leaves their place empty.
    std::function<QWidget*(AccountsStore& store, const QString& accountId)> accountSessions;
    // The usage details; `embedded` false for the agent page's collapsed form.
    std::function<NativeUsagePane*(AccountsStore& store, bool embedded)> usageDetails;
    // The rename sheet for an account: a dialog the window opens window-modal and forgets once it is finished.
    std::function<QDialog*(AccountsStore& store, const AccountView& account, QWidget* parent)> renameSheet;
    // A request to resume a conversation that rests on this computer (no `from`), for an account page's "Resume on…"
    // entry; absent, the page offers no such entry.
    std::function<std::shared_ptr<NativeResumeRequest>(const QString& kind, const QString& sid, const QString& title)>
        resumeRequest;
    // The resume sheet for the store's pending request; finishing it clears the request.
    std::function<QDialog*(AccountsStore& store, std::shared_ptr<NativeResumeRequest> request, QWidget* parent)>
        resumeSheet;
};

} // namespace ombrix
