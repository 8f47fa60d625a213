/*
 * Builds the pictures of the tower menu and of the activity window from sample frames. The agent
 * and session helpers fill single records; tower, waiting and serviceOff assemble frames relative
 * to one moment. render collects Situations and passes each to drawMenu, which builds a real
 * TowerMenu over constant frame sources, dresses and builds its view and hands a TowerSketch to
 * the Draw procedure. Borrowed holds the store's page state and the menu's version for the whole
 * render and puts both back in its destructor, which also runs when a drawing throws. The wall
 * menu comes last because it swaps the store's page state.
 */
#include "tools/ui/TowerRenders.h"

#include "accounts/service/AccountsStore.h"
#include "platform/Bundle.h"
#include "tools/NativeShotOutput.h"
#include "tools/ui/NativeScreenshots.h"
#include "tools/ui/TowerSketch.h"
#include "tower/TowerMenu.h"
#include "tower/ui/TowerMenuView.h"
#include "watch/ActivityModel.h"
#include "watch/ui/ActivityView.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLayout>
#include <QMenu>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// The sketch's room around its panel, above and below.
constexpr double kSketchPadding = 2 * 16;
// All times here are in milliseconds, the unit of the epoch clock render reads.
constexpr double kHour = 3'600'000;
constexpr double kMinute = 60'000;
// How far the samples' clocks stand from now.
constexpr double kCalmWall = 11 * kHour;
// 90 minutes, 5,400,000 ms.
constexpr double kSoonWall = 90 * kMinute;
// The return assumed by back when no account of kind "claude" comes back after now.
constexpr double kNoReturnKnown = 2 * kHour;
// The process id given to a session that has ended.
constexpr qint32 kEndedPid = 4242;
const QString kExhausted = QStringLiteral("home-exhausted");
const QString kClaude = QStringLiteral("claude");

// Only the kind "claude" is labelled "Claude"; any other kind is labelled "Codex". Each agent has
// two accounts, none of them free under the tone "out" and one free under any other tone.
TowerAgent agent(const QString& kind, const QString& tone, std::optional<double> wallAt, std::optional<double> backAt,
                 qint64 running) {
    TowerAgent made;
    made.kind = kind;
    made.label = kind == kClaude ? QStringLiteral("Claude") : QStringLiteral("Codex");
    made.tone = tone;
    made.wallAt = wallAt;
    made.backAt = backAt;
    made.accounts = 2;
    made.free = tone == QLatin1String("out") ? 0 : 1;
    made.running = running;
    return made;
}

// The session key is "s-" plus the id. A "done" session gets the ended pid and no target; any
// other gets "kind/id" as its target, "codex/w2" for the second sample.
WaitingSession session(const QString& id, const QString& kind, const QString& label, const QString& where,
                       const QString& reason, const QString& summary, double since) {
    WaitingSession made;
    made.id = id;
    made.session = QStringLiteral("s-") + id;
    made.kind = kind;
    made.label = label;
    made.where = where;
    made.reason = reason;
    made.summary = summary;
    made.since = since;
    if (reason == QLatin1String("done"))
        made.pid = kEndedPid;
    else
        made.target = kind + QLatin1Char('/') + id;
    return made;
}

// Lends the store's page state and the menu's version to the renders, and gives both back however they end.
class Borrowed {
public:
    // Both values are read at construction, before render changes either, including when they are
    // empty.
    explicit Borrowed(AccountsStore& store) : m_store(store), m_state(store.state()), m_version(TowerMenu::version()) {}
    // Writes back exactly what was read, an empty state or version included, on every way out of
    // the enclosing scope.
    ~Borrowed() {
        m_store.setState(m_state);
        TowerMenu::version() = m_version;
    }
    // Not copyable, so exactly one destructor restores the store and the version.
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;

private:
    AccountsStore& m_store;
    std::optional<AccountsPageState> m_state;
    std::optional<QString> m_version;
};

// One sample situation of the menu.
struct Situation {
    QString name;
    TowerFrame tower;
    // A situation with no waiting sessions unless one is given.
    WaitingFrame waiting = WaitingFrame::none;
    // Left empty by render when the tool has no agents report.
    std::optional<AgentsFrame> agents;
    // Set only for the service-off menu.
    std::optional<ServiceFrame> service;
};

// Builds the real menu over the store in one situation, with nothing to do for any of its actions, and draws its
// sketch. Prints "tower NAME lines=N height=H", H without the sketch's room around the panel.
void drawMenu(AccountsStore& store, const Situation& situation, double now, bool dark, const QString& file,
              const TowerRenders::Draw& draw) {
    // Each source returns its own copy of the situation's frame, so the menu reads the same values
    // however often it asks.
    TowerMenu::Frames frames;
    frames.tower = [tower = situation.tower] { return std::optional<TowerFrame>(tower); };
    frames.waiting = [waiting = situation.waiting] { return waiting; };
    frames.agents = [agents = situation.agents] { return agents; };
    frames.service = [service = situation.service] { return service; };
    TowerMenu::Environment environment;
    environment.now = [now] { return now; };
    // The actions can reach nothing: bringing a process forward reports failure and opening a link
    // does nothing.
    environment.bringForward = [](qint32) { return false; };
    environment.openUrl = [](const QUrl&) {};
    TowerMenu model(&store, frames, TowerMenu::Callbacks{}, nullptr, environment);
    TowerMenuView view(&model);
    // The entries take their images' ink from the menu as they are made: the menu is dressed first.
    TowerSketch::dress(view.menu(), dark ? ColorScheme::dark : ColorScheme::light);
    // Built only after dressing, so the entries are made with the dressed palette.
    model.build();

    // The panel height from the built items, before the sketch's 32 of room is added.
    const double height = TowerMenu::height(model.items());
    // Separators are not counted as lines.
    const auto lines = std::count_if(model.items().begin(), model.items().end(), [](const TowerMenuItem& item) {
        return item.type != TowerMenuItem::Type::separator;
    });
    // The drawing starts at the panel height plus 32 and at the screenshot tool's width.
    draw(std::make_unique<TowerSketch>(view.menu()), height + kSketchPadding, dark, file, NativeScreenshots::kWidth);
    // The printed height is the panel height truncated to whole points.
    NativeShotOutput::line(QStringLiteral("tower %1 lines=%2 height=%3")
                               .arg(QFileInfo(file).fileName())
                               .arg(qint64(lines))
                               .arg(qint64(height)));
}

// The height the activity view takes at `width` when nothing scrolls, in whole points.
int fullHeight(QWidget& view, int width) {
    // Polishing and activating the layout first makes the size answers below reflect the view's
    // current content.
    view.ensurePolished();
    if (QLayout* layout = view.layout())
        layout->activate();
    // A view whose height depends on its width is asked at the given width; any other gives its
    // size hint.
    if (view.hasHeightForWidth())
        return view.heightForWidth(width);
    return view.sizeHint().height();
}

} // namespace

// Every tone focuses on "claude" and adds a calm "codex" with one session running. Calm sets a
// wall 11 hours on and no clock; soon sets clock and wall 90 minutes on with three running; wall
// puts tone "out" and the clock and Claude's return at `back`.
TowerFrame TowerRenders::tower(Tone tone, double now, double back) {
    const QString codex = QStringLiteral("codex");
    const QString calm = QStringLiteral("calm");
    TowerFrame frame;
    frame.at = now;
    frame.focus = kClaude;
    switch (tone) {
    case Tone::calm:
        frame.tone = calm;
        frame.agents = {agent(kClaude, calm, now + kCalmWall, {}, 2), agent(codex, calm, {}, {}, 1)};
        break;
    case Tone::soon:
        frame.tone = QStringLiteral("soon");
        frame.clock = now + kSoonWall;
        frame.agents = {agent(kClaude, frame.tone, now + kSoonWall, {}, 3), agent(codex, calm, {}, {}, 1)};
        break;
    case Tone::wall:
        frame.tone = QStringLiteral("out");
        frame.clock = back;
        frame.agents = {agent(kClaude, frame.tone, {}, back, 1), agent(codex, calm, {}, {}, 1)};
        break;
    }
    return frame;
}

// Three sessions waiting for 4, 1 and 12 minutes; the question's wording comes from store.text,
// given a French and an English wording.
WaitingFrame TowerRenders::waiting(double now, const AccountsStore& store) {
    const QString claude = QStringLiteral("Claude");
    WaitingFrame frame;
    frame.at = now;
    frame.daemon = true;
    frame.registry = true;
    frame.sessions = {
        session(QStringLiteral("w1"), kClaude, claude, QStringLiteral("ombrix"), QStringLiteral("permission"),
                QStringLiteral("Claude needs your permission to use Bash"), now - 4 * kMinute),
        session(QStringLiteral("w2"), QStringLiteral("codex"), QStringLiteral("Codex"), QStringLiteral("notes"),
                QStringLiteral("question"),
                store.text(QStringLiteral("Quel environnement reçoit la release ?"),
                           QStringLiteral("Which environment gets the release?")),
                now - kMinute),
        session(QStringLiteral("w3"), kClaude, claude, QStringLiteral("pelin"), QStringLiteral("done"), QString(),
                now - 12 * kMinute),
    };
    return frame;
}

// Installed but not running, with the answer "later" recorded and no question to ask.
ServiceFrame TowerRenders::serviceOff() {
    ServiceFrame frame;
    frame.up = false;
    frame.installed = true;
    frame.answer = QStringLiteral("later");
    frame.ask = false;
    return frame;
}

// Only returns strictly after now count. Returns at now − 5 min, now + 30 min and now + 3 h give
// now + 30 min; no such return gives now + 2 h.
double TowerRenders::back(const AccountsStore& store, double now) {
    std::optional<double> earliest;
    for (const AccountView& row : store.rows(kClaude)) {
        // The bound window's reset, else the account's next reset.
        const std::optional<double> at = row.returnTime();
        if (at && *at > now && (!earliest || *at < *earliest))
            earliest = at;
    }
    return earliest.value_or(now + kNoReturnKnown);
}

void TowerRenders::render(AccountsStore& store, const Variants& variants, const std::optional<AgentsFrame>& agents,
                          const std::optional<Machine>& machine, bool dark, const QString& suffix,
                          const QString& output, const Draw& given) {
    // Without a given procedure the pictures go through NativeScreenshots::draw.
    const Draw draw =
        given ? given : [](std::unique_ptr<QWidget> view, double height, bool inDark, const QString& to, double width) {
            NativeScreenshots::draw(std::move(view), height, inDark, to, width);
        };
    // One moment for every picture of this render.
    const double now = double(QDateTime::currentMSecsSinceEpoch());
    const QDir folder(output);
    const auto file = [&](const QString& name) { return folder.filePath(name + suffix); };

    // Constructed before the version is filled in below, so an unset version is unset again
    // afterwards.
    const Borrowed borrowed(store);
    // The update row names the version: outside an installed bundle the build tree's own Info.json has it.
    if (!TowerMenu::version())
        TowerMenu::version() = Bundle::running().shortVersion();

    // Drawn in this order; a busy machine adds "menu-many" after these three.
    QList<Situation> situations{
        {QStringLiteral("menu-calm"), tower(Tone::calm, now), WaitingFrame::none, agents, std::nullopt},
        {QStringLiteral("menu-waiting"), tower(Tone::soon, now), waiting(now, store), agents, std::nullopt},
        {QStringLiteral("menu-service-off"), tower(Tone::calm, now), WaitingFrame::none, agents, serviceOff()},
    };
    // The busy machine's waiting sessions and agents report replace the given agents for this one
    // menu.
    if (machine)
        situations << Situation{QStringLiteral("menu-many"), tower(Tone::soon, now), machine->second, machine->first,
                                std::nullopt};
    for (const Situation& situation : situations)
        drawMenu(store, situation, now, dark, file(situation.name), draw);

    if (machine) {
        // The activity model shares the render's moment; its callbacks do nothing.
        ActivityModel model(
            &store, machine->first, [](qint32) {}, [] {}, [now] { return now; });
        // First the view in its compact form at its fixed size.
        draw(std::make_unique<ActivityView>(&model, true), ActivityView::size.height(), dark, file("activity"),
             ActivityView::size.width());
        // Then the full form, at the height its whole content takes, so nothing scrolls.
        auto all = std::make_unique<ActivityView>(&model, false);
        const int width = ActivityView::size.width();
        // Measured before draw takes ownership of the view.
        const int height = fullHeight(*all, width);
        draw(std::move(all), height, dark, file("activity-all"), width);
    }

    // The wall menu is drawn only when the variants include "home-exhausted".
    const auto exhausted =
        std::find_if(variants.begin(), variants.end(), [](const auto& variant) { return variant.first == kExhausted; });
    if (exhausted != variants.end()) {
        // Replaces the store's page state for the rest of render; Borrowed puts the saved one
        // back.
        store.setState(exhausted->second);
        // back is read after the swap, so Claude's return comes from the exhausted accounts.
        const Situation wall{QStringLiteral("menu-wall"), tower(Tone::wall, now, back(store, now)), WaitingFrame::none,
                             agents, std::nullopt};
        drawMenu(store, wall, now, dark, file(wall.name), draw);
    }
}

} // namespace ombrix
