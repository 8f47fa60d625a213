#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsRoot.h"

#include <QApplication>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace ombrix {
namespace {

// The fixture page with `accounts` accounts of the kind "claude", all listed by its offer, read at `at`.
AccountsPageState pageOf(int accounts, double at, double used) {
    std::ifstream file(OMBRIX_TEST_FIXTURES "/page-state.json");
    std::stringstream text;
    text << file.rdbuf();
    auto page = codec::decode<AccountsPageState>(text.str());
    if (!page)
        return {};
    const AccountView model = *page->view.account(QStringLiteral("claude-work"));
    QList<AccountView> rows;
    QList<QString> ids;
    for (int i = 0; i < accounts; ++i) {
        AccountView row = model;
        row.id = QStringLiteral("claude-%1").arg(i);
        row.name = QStringLiteral("Account %1").arg(i);
        row.current = i == 0;
        if (!row.counters.isEmpty() && !row.counters[0].windows.isEmpty())
            row.counters[0].windows[0].used = used + i * 0.001;
        rows << row;
        ids << row.id;
    }
    page->view.rows = rows;
    page->view.at = at;
    (*page->view.offerByKind)[QStringLiteral("claude")].accountIds = ids;
    (*page->view.offerByKind)[QStringLiteral("claude")].total = accounts;
    page->locale = QStringLiteral("en_US");
    return *page;
}

// A fresh 200-account page applied to a shown window on the agent page: the store publishes, the window updates
// the rows it has built in place. "laid out" adds the layout pass that follows, before anything is painted.
void applyPage(benchmark::State& state, bool layOut) {
    bench::ensureApplication();
    const double at = 1'765'700'000'000;
    const AccountsPageState pages[] = {pageOf(200, at, 0.2), pageOf(200, at + 15'000, 0.3)};
    AccountsStore store(AccountsClock::system(), {});
    store.setState(pages[0]);
    store.showDesignRoute(AccountsRoute::agent(QStringLiteral("claude")));
    NativeAccountsRoot root(&store);
    root.setClock([at] { return at + 60'000; });
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(NativeAccountsRoot::kWidth, 720);
    root.show();
    QCoreApplication::processEvents();
    int next = 1;
    for (auto _ : state) {
        store.setState(pages[next]);
        next = 1 - next;
        // The window reloads once for all that the store published together.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        if (layOut)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
    QCoreApplication::processEvents();
}

// Hands the window everything the event loop holds for it (the reload, layout requests, deferred deletes) and
// paints it, as the frame after a change would.
void settle(QWidget& window) {
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
    window.repaint();
}

// The user opens the agent page of a kind with `range(0)` accounts from the home page: the route changes, the page
// is made or shown, filled, laid out and painted. The way back to the home page is not timed.
void BM_AccountsWindowSwitchToAgent(benchmark::State& state) {
    bench::ensureApplication();
    const double at = 1'765'700'000'000;
    AccountsStore store(AccountsClock::system(), {});
    store.setState(pageOf(int(state.range(0)), at, 0.2));
    store.showDesignRoute(AccountsRoute::home());
    NativeAccountsRoot root(&store);
    root.setClock([at] { return at + 60'000; });
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(NativeAccountsRoot::kWidth, 720);
    root.show();
    settle(root);
    for (auto _ : state) {
        store.push(AccountsRoute::agent(QStringLiteral("claude")));
        settle(root);
        state.PauseTiming();
        store.back();
        settle(root);
        state.ResumeTiming();
    }
    state.SetLabel(std::to_string(state.range(0)) + " accounts");
}
BENCHMARK(BM_AccountsWindowSwitchToAgent)->Arg(12)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_AccountsWindowApplyPage(benchmark::State& state) { applyPage(state, false); }
void BM_AccountsWindowApplyPageLaidOut(benchmark::State& state) { applyPage(state, true); }

BENCHMARK(BM_AccountsWindowApplyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountsWindowApplyPageLaidOut)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
