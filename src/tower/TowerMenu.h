#pragma once

#include "accounts/service/AccountsNotice.h"
#include "accounts/service/AccountsStore.h"
#include "design/Chime.h"
#include "foundation/AccountsClock.h"
#include "tower/TowerFrame.h"
#include "tower/TowerMenuInputs.h"
#include "tower/TowerMenuItem.h"
#include "tower/UpdateController.h"
#include "watch/AgentsFrame.h"
#include "watch/ServiceFrame.h"
#include "watch/WaitingFrame.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <optional>
#include <vector>

namespace ombrix {

// The delegate's latest frames, read at each build.
struct TowerMenuFrames {
    std::function<std::optional<TowerFrame>()> tower = [] { return std::nullopt; };
    std::function<WaitingFrame()> waiting = [] { return WaitingFrame::none; };
    std::function<std::optional<AgentsFrame>()> agents = [] { return std::nullopt; };
    std::function<std::optional<ServiceFrame>()> service = [] { return std::nullopt; };
};
// What the delegate does for the menu.
struct TowerMenuCallbacks {
    std::function<void(const AccountsRoute&)> open = [](const AccountsRoute&) {};   // shows the popover there
    std::function<void()> refresh = [] {};                                          // the manual refresh
    std::function<void()> activity = [] {};                                         // the activity window
    std::function<void(const AccountsNotice&)> told = [](const AccountsNotice&) {}; // a toast while closed
    std::function<void()> turnOn = [] {}; // the welcome window's step that turns the service on
    std::function<void()> quit = [] {};   // the application's quit path
};
// What the menu uses of the system; the defaults are the real ones.
struct TowerMenuEnvironment {
    // Now, in epoch milliseconds.
    std::function<double()> now;
    // The 100-millisecond wait before the actions chosen in the open menu.
    std::shared_ptr<AccountsClock> clock;
    // Plays through the application's chime player; silent when none is handed in.
    std::function<void(Chime::Sound)> chime;
    // Finds the window that hosts the process and brings it forward; false when there is none.
    std::function<bool(qint32 pid)> bringForward;
    std::function<void(const QUrl&)> openUrl;
    // The automatic-updates switch, shown with an update controller.
    std::function<bool()> autoUpdates = [] { return true; };
    std::function<void(bool)> setAutoUpdates = [](bool) {};
};

// The status item's menu as a model: it throws its whole content away and builds it anew from the delegate's
// latest frames and the accounts store every time the menu opens, and carries out what the user chooses by handing
// it to the delegate's callbacks, to the store, to the update controller or to the terminal's window. It draws
// nothing: a view renders `items()` and tells it when the menu opens and closes. Main thread only.
class TowerMenu : public QObject {
    Q_OBJECT
public:
    using Door = TowerMenuDoor;
    using Call = TowerMenuCall;
    using Shown = TowerMenuShown;

    // The most waiting sessions listed directly; above it two are listed and the rest go to a submenu.
    static constexpr int calls = 3;
    // The most running sessions listed, the largest first.
    static constexpr int heaviest = 3;
    // Added to each row's measured width and to the menu's minimum width.
    static constexpr qreal column = 18;

    // The application's short version, read once from the bundle; the design tools may set their own.
    static std::optional<QString>& version();

    using Frames = TowerMenuFrames;
    using Callbacks = TowerMenuCallbacks;
    using Environment = TowerMenuEnvironment;

    TowerMenu(AccountsStore* store, Frames frames, Callbacks callbacks, UpdateController* updates = nullptr,
              Environment environment = {}, QObject* parent = nullptr);
    ~TowerMenu() override;

    // The entries of the last build, top to bottom.
    const std::vector<TowerMenuItem>& items() const { return m_items; }
    // The widest row or plain title of the last build, plus `column`.
    qreal minimumWidth() const { return m_minimumWidth; }
    // Whether the menu is open on screen.
    bool shown() const { return m_shown; }

    // The view tells: the menu is about to open (it is built, then the page is reloaded behind it), and it closed
    // (the actions chosen inside it run 100 ms later, in order).
    void aboutToOpen();
    void closed();
    // Makes the entries anew from the latest frames and the store, exactly as an opening does, but opens nothing
    // and reloads nothing: pictures of the menu are drawn from these entries.
    void build();
    // Makes the entries anew for the copies of the menu alone (the exported one): while the menu is closed, its
    // view, which has the menu built anew as it opens, draws nothing, and rows are not measured. While it is open,
    // a build.
    void buildUnseen();
    // The same, only when what the entries are made of changed since the last build (the frames as the menu words
    // them, the page, the switches, the update row) or the passing time changes what one of them says: most engine
    // readings repeat what the last one said. Answers whether it built.
    bool followUnseen();
    // A host showing a copy of the menu (the exported one) is about to open it: the entries are built anew for the
    // copies and the page is reloaded behind them, as an opening does, and built again when the page changed; the
    // menu itself stays closed. Ends once the page is in.
    QCoro::Task<> reload();

    // Brings a session's terminal forward, or asks the engine to open it; also used by the reminders and the
    // activity window.
    void open(const Call& call);

    // The entries' actions.
    void openRoute(const Door& door);
    void retry();
    void author();
    void quit();
    void turnOnPressed();
    void activityPressed();
    void refreshPressed();

    // The title of the entry that holds waiting sessions past those listed: the count, then " More".
    QString more(qsizetype count) const;
    // The title of the accounts section.
    QString accountsTitle() const;

    // The makers of single entries, with no menu object.
    struct Line {
        Pixels::Sprite sprite;
        QString text;
        friend bool operator==(const Line&, const Line&) = default;
    };
    static Line line(const std::optional<ServiceFrame>& service, const AccountsStore& store,
                     const std::optional<TowerFrame>& frame, const WaitingFrame& waiting,
                     const std::optional<AgentsFrame>& agents, double now);
    static TowerMenuImage face(const Pixels::Sprite& sprite) { return {sprite, TowerMenuImage::Ink::text}; }
    static TowerMenuImage mark(bool asks);
    static QString holds(const TowerAgent& agent, bool fresh, bool french, const QString& locale, double now);
    // `changes`, when given, is lowered to the first moment after `now` at which the passing time alone changes
    // the answer, if one comes (a day's change aside).
    static MenuRowContent account(const AccountView& account, const AccountsStore& store, double now,
                                  double* changes = nullptr);
    static std::optional<QString> gain(const AgentAdvice& advice, const AccountsStore& store, double now,
                                       double* changes = nullptr);
    // The height of a picture of the menu, in points.
    static qreal height(const std::vector<TowerMenuItem>& items);
    // The same sum for a menu of `separators` separators and `entries` other entries: pictures drawn from the
    // menu on screen count its entries and come out exactly as tall.
    static qreal height(int separators, int entries);

    static const QUrl& authorUrl();

signals:
    // The items were made anew; a view draws them, also while the menu is open.
    void built();
    // The items were made anew for the copies of the closed menu alone (see `buildUnseen`).
    void builtUnseen();
    // An action chosen inside the open menu waits for it to close: the view closes it.
    void dismiss();
    // A row of the last build changed in place (a switch turned, the update row moved on): copies of the menu read
    // the entries again.
    void rowChanged();

private:
    void make();
    TowerMenuItem plain(QString title, std::function<void()> action = {}, bool enabled = true) const;
    TowerMenuItem separator() const;
    TowerMenuItem header(const QString& title);
    TowerMenuItem call(const WaitingSession& session, double now, bool french);
    TowerMenuItem row(const MenuRowContent& content, std::function<MenuRowContent()> source,
                      std::function<void()> click);
    TowerMenuItem option(const QString& title, std::function<bool()> on, std::function<QCoro::Task<>(bool)> set);
    TowerMenuItem updateRow();
    // What a row of this build calls when it changes in place.
    std::function<void()> copiesFollow();
    void running(bool french, const QString& locale, double now);
    // What a build at `now` is made of.
    TowerMenuInputs inputs(double now) const;
    // A row's action that waits for the open menu to close; run at once when the menu is not open.
    std::function<void()> afterClose(std::function<void(TowerMenu&)> action);
    void act(const Shown& shown);
    QString text(const char* french, const char* english) const;
    std::optional<QUuid> noticeId() const;

    QPointer<AccountsStore> m_store;
    Frames m_frames;
    Callbacks m_callbacks;
    UpdateController* m_updates = nullptr;
    Environment m_environment;

    bool m_shown = false;
    QList<std::function<void()>> m_afterMenu;
    QList<MenuRowContent> m_widths;
    qreal m_widest = 0; // the widest content of `m_widths`
    bool m_measuring = true; // whether this build measures its rows
    std::vector<TowerMenuItem> m_items;
    qreal m_minimumWidth = 0;
    // What the entries were made of, while they are as the build made them (no row changed in place since), and the
    // first moment the passing time changes what the page's rows say.
    std::optional<TowerMenuInputs> m_madeOf;
    double m_changes = 0;
    // How many changes of its page the store announced.
    quint64 m_pageChanges = 0;
};

} // namespace ombrix
