#pragma once

#include "accounts/service/AccountsRoute.h"
#include "accounts/window/NativeConfirm.h"
#include "accounts/window/NativeFrameReading.h"
#include "accounts/window/NativeRename.h"
#include "accounts/window/ui/NativeAccountsSlots.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ToastAnimation.h"

#include <QElapsedTimer>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QDialog;
class QMenu;
class QMessageBox;
class QScrollArea;
class QShortcut;
class QVBoxLayout;

namespace ombrix {

class AccountsStore;
class NativeMenuButton;
class NativeSpinner;
class NativeSymbol;
class NativeSymbolButton;
class NativeText;
class PillButton;

// The accounts window: the popover's content. A toolbar with the title, back, refresh and Options; before the
// first page state a loading or failure view, then the page of the store's route in a scrolling column (with the
// move follow-up above it); the notice banner; and the footer. It measures the column's height after each layout
// and hands it to the store, from which the popover is sized; it presents the confirmation alert and the sheets.
//
// It follows the store while shown; while hidden it only notes that the store changed, and catches up when shown
// (or, once asked to keep current while hidden, when the store rests).
// The appearance and the wish for reduced motion come from `KitEnvironment` (set on the root or its window).
class NativeAccountsRoot : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = NativeWindowLook::width;

    explicit NativeAccountsRoot(AccountsStore* store, NativeAccountsSlots views = {}, QWidget* parent = nullptr);
    ~NativeAccountsRoot() override;

    AccountsStore& store() const { return *m_store; }
    const NativeAccountsSlots& viewSlots() const { return m_slots; }
    // The moment every reading is made at (epoch ms): the system clock unless another one is set.
    double now() const;
    void setClock(std::function<double()> now);
    // The clock the route change fades by, in seconds: a steady clock of the window's own unless another is set.
    void setAnimationClock(std::function<double()> seconds);

    // The tallest the window is ever shown (the popover's limit), which long pages build their rows for; without one
    // set, the height of the screen.
    void setTallest(int height) { m_tallest = height; }
    int tallest() const;

    // Brings the frame and the page up to the store now, shown or not.
    void reload();
    // From now on a hidden window takes what changed in the store once the store rests a moment, instead of when it
    // next shows, so that an opening only shows what is ready; brings it up to the store at once when it is hidden.
    void keepCurrentWhileHidden();
    // Whether the store changed since the window last took it (a hidden window takes it when shown or, kept current,
    // once the store rests).
    bool stale() const { return m_stale; }
    // Hands the store the column's height as it is laid out now, for the route of its page. A shown window does so by
    // itself after its layout passes; a hidden one, once its owner has laid it out unseen, so that it shows at its
    // height from its first frame. Not while the page awaits its first answer, unless `evenAwaiting`: shown, the
    // popover keeps the height it has rather than shrink to a spinner and grow back; an opening that waited for the
    // answer in vain hands over what the page shows then, to open at that height rather than tall only to shrink.
    void handOverHeight(bool evenAwaiting = false);
    // Whether the page the window was last brought up to awaits its first answer; asks for it now; drops what was
    // asked for an opening given up.
    bool awaiting() const;
    void prefetch();
    void dropPrefetch();
    // The closed window is about to open again, whoever asked: a secondary screen meets its route opened anew, as
    // when its entry is chosen again (seen before and holding no work of the user's, it starts afresh).
    void reopen();

    // The confirmations.
    NativeAlert makeAlert(const NativeConfirm& action) const;
    void confirm(const NativeConfirm& action);
    void askRefresh();
    // Asked first by the refresh and try-again buttons: answers true when it took the refresh itself (the
    // application's own, which starts an engine that is not running), so that the window neither asks nor reads.
    void setRefreshFirst(std::function<bool()> refresh) { m_refreshFirst = std::move(refresh); }
    QString sessionName(const AccountDemandSessionView& session) const;
    // Raises a new confirmation (a new alert, replacing one still open).
    void ask(NativeConfirm action);
    const std::optional<NativeConfirmation>& confirmation() const { return m_confirmation; }
    QMessageBox* alert() const;

    // The rename sheet, presented while set.
    void setRenaming(std::optional<NativeRename> renaming);
    const std::optional<NativeRename>& renaming() const { return m_renaming; }

    // The empty-state line of the window and its pages.
    static NativeText* makeEmpty(QWidget* parent);

    // What is shown, for the design tools and tests.
    const NativeFrameReading& frame() const { return m_frame; }
    NativePage* page() const { return m_page; }
    const QString& pageIdentity() const { return m_identity; }
    QWidget* column() const { return m_column; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QAbstractButton* backButton() const;
    QAbstractButton* refreshButton() const;
    NativeMenuButton* optionsButton() const { return m_options; }
    PillButton* retryButton() const { return m_retry; }
    QAbstractButton* dismissButton() const;
    // The column's own height for its width, padding included: what the popover needs to show it whole.
    double contentHeight() const;
    // Whether a route change is fading out.
    bool fading() const;

signals:
    // The page no longer awaits its first answer.
    void arrived();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void storeChanged();
    void applyFrame();
    void applyPage();
    NativePage* makePage(const AccountsRoute& route, const QString& identity);
    void startFade();
    double seconds() const;
    void measured();
    void presentAlert(NativeConfirmation confirmation);
    void presentResume();
    void fillOptions(QMenu& menu);
    // Back to the route before, from the button or its key.
    void goBack();
    // The control of the window that holds the keyboard (also while the window is not the active one), else none.
    QWidget* focusedControl() const;
    // Keeps the place of `control`, which lost the keyboard to being disabled, to give it back once it is enabled.
    void holdPlace(QWidget* control);
    // Whether `control`, which holds the keyboard, keeps it when the page changes: one outside the page and the
    // banner, shown and enabled.
    bool keepsKeyboard(const QWidget* control) const;
    // The first control of the page shown, in reading order; for a page without one, the window's first outside the
    // banner.
    QWidget* firstControl();
    void returnToPlace();
    // Scrolls the column so that `control` shows whole, its ring and what stands beside it on its line included,
    // once the column is laid out for what it holds now; and again after each layout pass that moves it (parts of
    // the page shown a turn later), while it holds the keyboard and until the user scrolls.
    void reveal(QWidget* control);
    // The secondary view holds the keyboard with no control to give it to: it goes to the window's first control.
    void takeKeyboardBack();
    void keepInSight();
    // Lays the column out now, as the next turns of the event loop would.
    void layOutColumn();

    AccountsStore* m_store;
    NativeAccountsSlots m_slots;
    std::function<double()> m_now;
    std::function<bool()> m_refreshFirst;
    int m_tallest = 0;
    NativeFrameReading m_frame;

    // Toolbar.
    QWidget* m_toolbar = nullptr;
    NativeSymbolButton* m_back = nullptr;
    NativeText* m_title = nullptr;
    QWidget* m_spinnerSlot = nullptr;
    NativeSymbolButton* m_refresh = nullptr;
    NativeMenuButton* m_options = nullptr;
    QShortcut* m_backKey = nullptr;
    QShortcut* m_settingsKey = nullptr;
    QShortcut* m_overviewKey = nullptr;

    // Loading and failure.
    QWidget* m_loading = nullptr;
    QWidget* m_loadingForm = nullptr;
    NativeText* m_loadingText = nullptr;
    QWidget* m_failureForm = nullptr;
    NativeText* m_failureText = nullptr;
    PillButton* m_retry = nullptr;
    QShortcut* m_retryKey = nullptr;
    QShortcut* m_retryEnter = nullptr;

    // Content.
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QWidget* m_followUp = nullptr;
    QVBoxLayout* m_pageHost = nullptr;
    NativePage* m_secondary = nullptr;
    NativePage* m_page = nullptr;
    QString m_identity;
    QWidget* m_fade = nullptr;
    QPixmap m_fadeFrom;
    std::optional<ToastAnimation> m_fadeOut;
    QElapsedTimer m_fadeClock;
    std::function<double()> m_seconds;
    QTimer m_fadeFrames;

    // Banner and footer.
    QWidget* m_banner = nullptr;
    NativeSymbol* m_bannerSymbol = nullptr;
    NativeText* m_bannerText = nullptr;
    NativeSymbolButton* m_dismiss = nullptr;
    QWidget* m_footer = nullptr;
    NativeSymbol* m_eye = nullptr;
    QWidget* m_older = nullptr;
    NativeText* m_olderText = nullptr;

    // Presentations.
    std::optional<NativeConfirmation> m_confirmation;
    QPointer<QMessageBox> m_alert;
    std::optional<NativeRename> m_renaming;
    QPointer<QDialog> m_renameSheet;
    std::shared_ptr<NativeResumeRequest> m_resumeRequest;
    QPointer<QDialog> m_resumeSheet;

    // A control as found again on a page made anew: of the same class and the same name.
    struct Place {
        QString className; // empty: no control
        QString name;
        static Place of(const QWidget* control);
    };
    QPointer<QWidget> m_inSight; // the focused control the view follows
    bool m_revealing = false;
    // By page identity, the control that held the keyboard when the page was left; Back by the keyboard returns to it.
    QHash<QString, Place> m_cameFrom;
    bool m_backByKey = false;
    // Qt handed the keyboard on from a control being hidden since the last reload.
    bool m_keyboardThrown = false;

    // The control the keyboard returns to once it is enabled again, or the one made in its stead on the same page.
    QPointer<QWidget> m_place;
    QString m_placeClass; // empty: no place is kept
    QString m_placeName;
    QString m_placePage;
    bool m_placeLookedAgain = false;

    // Work queued for the event loop.
    bool m_reloadQueued = false;
    bool m_stale = true; // the store changed while the window was hidden
    bool m_keepCurrent = false;
    static constexpr int kRevealMargin = 8;   // between a control scrolled into sight and the edge of the view
    static constexpr int kHiddenRestMs = 500; // a burst of changes (busy, the page, a notice) is taken at once
    QTimer m_hiddenRest;
    AccountsRoute m_route; // the route the window was last brought up to, whose page the column holds
    quint64 m_measureAsked = 0;
    int m_scheme = -1;
};

} // namespace ombrix
