#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsRoot.h"

#include <QApplication>
#include <QEventLoop>
#include <QPaintEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>

#include "BenchApplication.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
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

// Hands the window everything the event loop holds for it (the reload, layout requests, deferred deletes, the
// update request), so that it paints what the change marked for repainting, as the frame after it would.
void settleDirty() {
    for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents();
}

// The same, then the whole window painted afresh: the most a change can cost to paint.
void settle(QWidget& window) {
    settleDirty();
    window.repaint();
}

// The benchmark thread's time on the processor, in ms: the machine may be shared, so wall time is noise.
double cpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The window as the program shows it: the popover is never taller than this, whatever the screen.
constexpr int kPopoverTallest = 720;

// The window on its home page with `accounts` accounts read at `at`, shown as tall as the popover gets.
struct ShownWindow {
    bool application = (bench::ensureApplication(), true); // before the store, which may start timers
    AccountsStore store{AccountsClock::system(), {}};
    std::unique_ptr<NativeAccountsRoot> root;

    ShownWindow(int accounts, double at) {
        store.setState(pageOf(accounts, at, 0.2));
        store.showDesignRoute(AccountsRoute::home());
        root = std::make_unique<NativeAccountsRoot>(&store);
        root->setClock([at] { return at + 60'000; });
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->setTallest(kPopoverTallest);
        root->resize(NativeAccountsRoot::kWidth, kPopoverTallest);
        root->show();
        settle(*root);
    }
};

// The user opens the agent page of a kind with `range(0)` accounts from the home page: the route changes, the page
// is made or shown, filled, laid out and painted. The way back to the home page is not timed.
void BM_AccountsWindowSwitchToAgent(benchmark::State& state) {
    const double at = 1'765'700'000'000;
    ShownWindow window(int(state.range(0)), at);
    AccountsStore& store = window.store;
    NativeAccountsRoot& root = *window.root;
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

// Counts the pixels of the scrolled column that are painted.
class PaintedArea : public QObject {
public:
    explicit PaintedArea(QWidget* watched) { watched->installEventFilter(this); }
    std::int64_t pixels = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            for (const QRect& part : static_cast<QPaintEvent*>(event)->region())
                pixels += std::int64_t(part.width()) * part.height();
        return false;
    }
};

// The user scrolls the agent page of a kind with 200 accounts with the mouse wheel, one notch a step, from the top to
// the bottom; each step is the scroll, the rows it builds, the layout and the paint of what the step marked for
// repainting (not the whole window: a scroll that can shift what is drawn paints only the strip it uncovers and the
// scroll bar, as on screen). A page scrolled to its end is
// replaced by a fresh one (not timed), so every run builds its rows as a first scroll does. The figure is the worst
// step (`worst_step_ms`, on the processor), beside the mean that Google Benchmark reports.
void BM_AccountsWindowScroll(benchmark::State& state) {
    const double at = 1'765'700'000'000;
    ShownWindow window(int(state.range(0)), at);
    AccountsStore& store = window.store;
    NativeAccountsRoot& root = *window.root;
    QScrollBar* bar = root.scrollArea()->verticalScrollBar();
    QWidget* viewport = root.scrollArea()->viewport();
    // The route change fades the page that was left out over the new one; the user scrolls once it has gone.
    double seconds = 0;
    root.setAnimationClock([&seconds] { return seconds; });
    const auto fresh = [&] {
        store.back();
        settle(root);
        store.push(AccountsRoute::agent(QStringLiteral("claude")));
        settle(root);
        seconds += 10;
        QEventLoop frames;
        QTimer::singleShot(40, &frames, &QEventLoop::quit);
        frames.exec();
        settle(root);
    };
    fresh();
    PaintedArea painted(root.column());
    double worst = 0;
    std::int64_t steps = 0;
    for (auto _ : state) {
        if (bar->value() >= bar->maximum()) {
            state.PauseTiming();
            const std::int64_t before = painted.pixels;
            fresh();
            painted.pixels = before;
            state.ResumeTiming();
        }
        const double start = cpuMs();
        const QPointF inside(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent notch(inside, viewport->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport, &notch);
        settleDirty();
        worst = std::max(worst, cpuMs() - start);
        ++steps;
    }
    state.counters["worst_step_ms"] = worst;
    state.counters["steps"] = double(steps);
    state.counters["painted_px_per_step"] = double(painted.pixels) / double(std::max<std::int64_t>(steps, 1));
    state.SetLabel(std::to_string(state.range(0)) + " accounts");
}
BENCHMARK(BM_AccountsWindowScroll)->Arg(200)->Unit(benchmark::kMillisecond);

void BM_AccountsWindowApplyPage(benchmark::State& state) { applyPage(state, false); }
void BM_AccountsWindowApplyPageLaidOut(benchmark::State& state) { applyPage(state, true); }

BENCHMARK(BM_AccountsWindowApplyPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AccountsWindowApplyPageLaidOut)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace ombrix
