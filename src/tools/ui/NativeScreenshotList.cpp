/*
 * Draws one appearance pass by setting the shared design store to each sample state in turn and
 * rendering either the accounts root or a resume sheet through NativeScreenshots::draw. The store
 * is changed in place and never rebuilt, so each step sets what its render depends on, and only
 * some steps undo their changes afterwards; the order of steps matters. Resume sheets report their
 * height into a measurement object that their fit reads back. Each file is written to the output
 * folder as the name plus the light or dark suffix, and the last three renders are handed to their
 * own tools.
 */
#include "tools/ui/NativeScreenshotList.h"

#include "accounts/moves/NativeMoveOperation.h"
#include "accounts/moves/NativeResumeRequest.h"
#include "accounts/moves/ui/NativeMoveSlots.h"
#include "accounts/moves/ui/NativeResumeView.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeWindowViews.h"
#include "tools/ui/KitGallery.h"
#include "tools/ui/NativeTowerBarPreview.h"
#include "tools/ui/OnboardingShots.h"
#include "tools/ui/TowerRenders.h"

#include <QDir>

namespace ombrix {

// m_store binds to the store in the already moved m_in, because m_in is declared first;
// inputs.store must not be null.
NativeScreenshotList::NativeScreenshotList(Inputs inputs)
    : m_in(std::move(inputs)), m_store(*m_in.store), m_french(NativeShotPlan::french(m_in.state.locale)) {}

// For example, name "empty" with dark set gives output/empty-dark.png.
QString NativeScreenshotList::file(const QString& name, bool dark) const {
    return QDir(m_in.output).filePath(name + suffix(dark));
}

// Each render gets a new root over the same store; draw takes it and destroys it when that render
// ends.
std::unique_ptr<QWidget> NativeScreenshotList::root() const {
    NativeAccountsSlots views;
    fillWindowViews(views, m_in.waitAlerts);
    NativeMoveSlots::fill(views);
    return std::make_unique<NativeAccountsRoot>(&m_store, std::move(views));
}

NativeShotFit::Want NativeScreenshotList::rootFit() const {
    AccountsStore* store = &m_store;
    // Answers nullopt until the store reports a content height, then that height plus kRootChrome:
    // a content height of 500 asks for 582 points. The raw store pointer holds because the store
    // outlives every draw.
    return [store]() -> std::optional<double> {
        if (const auto height = store->contentHeight())
            return *height + kRootChrome;
        return std::nullopt;
    };
}

void NativeScreenshotList::drawRoot(const QString& name, double height, bool dark, bool fitted) {
    // With fitted false an empty Want is passed, so the render keeps the height it is given.
    NativeScreenshots::draw(root(), height, dark, file(name, dark), NativeScreenshots::kWidth,
                            fitted ? rootFit() : NativeShotFit::Want{});
}

void NativeScreenshotList::drawSheet(const QString& name, const QString& sid, bool dark) {
    // Both lambdas hold their own copy of the pointer, so the view's callback and the fit share
    // one object even after m_measurement is replaced. m_measurement must already be set, which
    // steps 5-6 do before the first sheet.
    const std::shared_ptr<NativeShotMeasurement> measurement = m_measurement;
    auto sheet = std::make_unique<NativeResumeView>(m_store, NativeResumeRequest(m_in.plan.kind, sid, kTitle),
                                                    [measurement](double height) { measurement->height = height; });
    NativeScreenshots::draw(std::move(sheet), kSheet, dark, file(name, dark), NativeScreenshots::kWidth,
                            [measurement] { return measurement->height; });
}

void NativeScreenshotList::pass(bool dark) {
    const QString& kind = m_in.plan.kind;
    const std::optional<AccountView>& firstRow = m_in.plan.firstRow;
    const NativeDesignData& data = m_in.data;

    // 1. The pages of the route list.
    for (const NativeRouteShot& shot : m_in.plan.routes) {
        // Login, link and login kind are cleared for every route page so that nothing set by a
        // previous render or pass shows up on it.
        m_store.showDesignRoute(shot.route);
        m_store.setDesignLogin(std::nullopt);
        m_store.setDesignLink(std::nullopt);
        m_store.setLoginKind(std::nullopt);
        drawRoot(shot.name, shot.height, dark);
    }

    // 2-3. The sign-in screen, from its start and in each sample phase.
    m_store.showDesignRoute(AccountsRoute::add());
    m_store.setLoginKind(kind);
    m_store.setDesignLogin(std::nullopt);
    drawRoot(QStringLiteral("login-start"), kLoginStart, dark);
    // Route and kind are set again before each phase, and each phase replaces the previous one.
    for (const auto& [name, phase] : data.logins) {
        m_store.showDesignRoute(AccountsRoute::add());
        m_store.setLoginKind(kind);
        m_store.setDesignLogin(phase);
        drawRoot(name, kLogin, dark);
    }
    // Cleared so that no later render shows a sign-in phase.
    m_store.setDesignLogin(std::nullopt);

    // 4. The computer link in each sample state.
    for (const auto& [name, link] : data.links) {
        m_store.showDesignRoute(AccountsRoute::computers());
        m_store.setDesignLink(link);
        drawRoot(name, kLink, dark);
    }
    m_store.setDesignLink(std::nullopt);

    // 5-6. The resume sheet with a plan, then with a refused one.
    m_store.setDesignMovePlan(data.plan);
    // A new measurement for each pass; it is reset between sheets so one sheet's height is never
    // read as the next one's.
    m_measurement = std::make_shared<NativeShotMeasurement>();
    drawSheet(QStringLiteral("move-plan"), kPlanSid, dark);
    m_store.setDesignMovePlan(NativeDesignData::refusedPlan());
    m_measurement->height.reset();
    drawSheet(QStringLiteral("move-refused"), kRefusedSid, dark);

    // 7. A move in each sample state.
    m_store.setDesignMovePlan(std::nullopt);
    // Built once and reused in step 10, so both steps stage under the same id.
    const NativeResumeRequest progress(kind, kProgressSid, kTitle);
    for (const auto& [name, state] : data.moves) {
        // A copy of the current operations with the staged move added under the request id; since
        // the id is the same each time, each state replaces the one before.
        auto operations = m_store.moveOperations();
        operations.insert(progress.id(), NativeMoveOperation::staged(progress, state));
        m_store.setMoveOperations(std::move(operations));
        m_measurement->height.reset();
        drawSheet(name, kProgressSid, dark);
    }
    m_store.setMoveOperations({});

    // 8. The variants of the page, an "agent…" one on the agent page.
    for (const auto& [name, variant] : m_in.files.variants) {
        m_store.setState(variant);
        // Names starting with "agent" show the agent page for the plan's kind; all others show
        // home.
        m_store.showDesignRoute(name.startsWith(QLatin1String("agent")) ? AccountsRoute::agent(kind)
                                                                        : AccountsRoute::home());
        drawRoot(name, kVariant, dark);
    }
    // Restores the state file's page after the variants replaced it.
    m_store.setState(m_in.state);

    // 9. The return from a sign-in, the account just added marked.
    if (firstRow) {
        // Marks the account only for this render, then clears it; skipped when the plan has no
        // first row.
        m_store.setRecentAccountID(firstRow->id);
        m_store.showDesignRoute(AccountsRoute::agent(kind));
        drawRoot(QStringLiteral("login-return"), kLoginReturn, dark);
        m_store.setRecentAccountID(std::nullopt);
    }

    // 10. A move followed above the home page.
    {
        // Stays nullopt when there are no sample moves, so the move is then staged without a
        // state.
        std::optional<AccountsMoveState> state;
        if (!data.moves.isEmpty())
            state = data.moves.first().second;
        auto operations = m_store.moveOperations();
        operations.insert(progress.id(), NativeMoveOperation::staged(progress, state));
        m_store.setMoveOperations(std::move(operations));
        m_store.showDesignRoute(AccountsRoute::home());
        drawRoot(QStringLiteral("move-follow-up"), kFollowUp, dark);
        m_store.setMoveOperations({});
    }

    // 11. The window before any page arrived, the service silent.
    m_store.setState(std::nullopt);
    m_store.setLoading(false);
    m_store.show(m_french ? QStringLiteral("Le moteur ne répond pas.")
                          : QStringLiteral("The accounts service is not responding."),
                 true);
    m_store.showDesignRoute(AccountsRoute::home());
    // Drawn at its fixed height with no fit, as the last argument turns fitting off.
    drawRoot(QStringLiteral("initial-error"), kInitialError, dark, false);

    // 12. A page with no accounts.
    m_store.setNotice(std::nullopt);
    // A copy of the state file's page with its rows, demand and offers emptied and every other
    // field kept.
    AccountsPageState empty = m_in.state;
    empty.view.rows.clear();
    empty.view.demandByKind = QMap<QString, QList<AccountDemandSessionView>>();
    empty.view.offerByKind = QMap<QString, AccountAgentOffer>();
    m_store.setState(std::move(empty));
    m_store.showDesignRoute(AccountsRoute::home());
    drawRoot(QStringLiteral("empty"), kEmpty, dark);

    // 13. An account whose last reading failed.
    if (firstRow) {
        // Built from the state file's page with the first row's reading marked as failed, then
        // shown on that account's page.
        m_store.setState(NativeDesignData::failedReading(m_in.state, firstRow->id));
        m_store.showDesignRoute(AccountsRoute::account(firstRow->id));
        drawRoot(QStringLiteral("account-error"), kAccountError, dark);
    }

    // 14-15. The menu-bar preview and the toasts.
    m_store.setState(m_in.state);
    NativeScreenshots::draw(std::make_unique<NativeTowerBarPreview>(m_french, m_in.state.locale),
                            NativeTowerBarPreview::kHeight, dark, file(QStringLiteral("menubar"), dark),
                            NativeTowerBarPreview::kWidth);
    NativeScreenshots::drawToasts(m_french, m_in.state.locale, dark, file(QStringLiteral("toasts"), dark));

    // 16-18. The tower menu, the onboarding and the gallery.
    std::optional<TowerRenders::Machine> machine;
    // The machine pair from the files is converted to the shape TowerRenders takes; without one,
    // nullopt is passed.
    if (m_in.files.machine)
        machine = TowerRenders::Machine{m_in.files.machine->agents, m_in.files.machine->waiting};
    TowerRenders::render(m_store, m_in.files.variants, m_in.files.agents, machine, dark, suffix(dark), m_in.output);
    OnboardingShots::render(m_store, m_in.output, dark);
    KitGallery::render(m_in.output, m_french, dark);
}

} // namespace ombrix
