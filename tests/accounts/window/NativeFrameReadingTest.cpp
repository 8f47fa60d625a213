/*
 * Tests NativeFrameReading::of, which reads a store and a moment in time into the window frame's
 * settings: toolbar back button, actions and title, the options menu with dividers and shortcuts,
 * the body form, the notice banner, the footer's mask eye and older-reading marker, and whether
 * refresh and retry are enabled. Each test sets the store's page, route, loading flag, engine
 * state or notice, reads a frame, and compares fields. Before any page state exists, the tests
 * expect the reduced form: no banner, a failure body only for an error notice while not loading,
 * and refresh and retry enabled only once the engine has stopped.
 */
#include "accounts/window/NativeFrameReading.h"

#include "accounts/service/AccountsStoreRig.h"
#include "design/NativeFormat.h"

#include "WindowPages.h"
#include "WindowTestPrinters.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;

using test::kAt;
// In milliseconds, 1,800,000 is 30 minutes. A reading taken at kAt is still current at kAt + kOld
// − 1 and marked older at kAt + kOld.
constexpr double kOld = 1'800'000;

// Fixes the locale and the reading time at kAt, so each age the tests measure starts from kAt.
AccountsPageState english(const std::function<void(AccountsPageState&)>& edit = {}) {
    return fixturePage([&](AccountsPageState& p) {
        p.locale = QStringLiteral("en_US");
        p.view.at = kAt;
        if (edit)
            edit(p);
    });
}

// Dividers become an em dash, so a whole menu, separators included, compares as one list.
QStringList optionTexts(const NativeFrameReading& frame) {
    QStringList texts;
    for (const auto& option : frame.options)
        texts << (option.divider ? QStringLiteral("—") : option.text);
    return texts;
}

// The rows show that back is off only on home and on an agent page when one kind is listed.
// Overview, after a divider, appears only off home with two kinds, and pages without actions have
// no options.
TEST(NativeFrameReading, TheToolbarShowsWhatEachRouteAllows) {
    const struct Row {
        const char* name;
        AccountsRoute route;
        QList<QString> kinds;
        bool back;
        bool actions;
        const char* title;
        QStringList options;
    } rows[] = {
        {"home",
         AccountsRoute::home(),
         {"claude", "codex"},
         false,
         true,
         "Accounts",
         {"Add account", "—", "Link a computer", "Check this computer", "Settings"}},
        {"an agent with one kind listed",
         AccountsRoute::agent("claude"),
         {"claude"},
         false,
         true,
         "Claude",
         {"Add account", "—", "Link a computer", "Check this computer", "Settings"}},
        {"an agent with two kinds",
         AccountsRoute::agent("codex"),
         {"claude", "codex"},
         true,
         true,
         "Codex",
         {"Add account", "—", "Link a computer", "Check this computer", "Settings", "—", "Overview"}},
        {"an account",
         AccountsRoute::account("codex-main"),
         {"claude", "codex"},
         true,
         true,
         "Codex",
         {"Add account", "—", "Link a computer", "Check this computer", "Settings", "—", "Overview"}},
        {"an account that is gone",
         AccountsRoute::account("nobody"),
         {"claude"},
         true,
         true,
         "Account",
         {"Add account", "—", "Link a computer", "Check this computer", "Settings"}},
        {"settings", AccountsRoute::preferences(), {"claude"}, true, false, "Settings", {}},
        {"add", AccountsRoute::add(), {"claude"}, true, false, "Add account", {}},
        {"computers", AccountsRoute::computers(), {"claude"}, true, false, "Linked computers", {}},
        {"fleet", AccountsRoute::fleet(), {"claude"}, true, false, "Sessions on your computers", {}},
        {"ready", AccountsRoute::ready(), {"claude"}, true, false, "This computer", {}},
    };
    for (const Row& row : rows) {
        StoreRig rig;
        // Keeps only the row's kinds listed on the page.
        rig.store->setState(english([&](AccountsPageState& p) { test::keepKinds(p, row.kinds); }));
        rig.store->showDesignRoute(row.route);
        const NativeFrameReading frame = NativeFrameReading::of(*rig.store, kAt);
        EXPECT_EQ(frame.back, row.back) << row.name;
        EXPECT_EQ(frame.actions, row.actions) << row.name;
        EXPECT_EQ(frame.title, QString::fromUtf8(row.title)) << row.name;
        // Options are compared only where the toolbar shows actions.
        if (row.actions) {
            EXPECT_EQ(optionTexts(frame), row.options) << row.name;
        }
        EXPECT_FALSE(frame.spinner) << row.name;
    }
}

TEST(NativeFrameReading, OptionsShowOnlyTheFlagsPresentAndTrue) {
    StoreRig rig;
    rig.store->setState(english([](AccountsPageState& p) {
        // Without links the "Link a computer" entry disappears, fleet off hides the fleet entry,
        // and ready on keeps "Check this computer".
        p.links.reset();
        p.fleet = false;
        p.ready = true;
    }));
    NativeFrameReading frame = NativeFrameReading::of(*rig.store, kAt);
    EXPECT_EQ(optionTexts(frame), (QStringList{"Add account", "—", "Check this computer", "Settings"}));
    // Settings is last on home and carries Ctrl+,.
    EXPECT_EQ(frame.options.last().shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    // A new page that has fleet on puts "Resume a session" fourth, routed to the fleet page.
    rig.store->setState(english([](AccountsPageState& p) { p.fleet = true; }));
    frame = NativeFrameReading::of(*rig.store, kAt);
    EXPECT_EQ(frame.options[3].text, QStringLiteral("Resume a session"));
    EXPECT_EQ(frame.options[3].symbol, QStringLiteral("network"));
    EXPECT_EQ(*frame.options[3].route, AccountsRoute::fleet());
    rig.store->showDesignRoute(AccountsRoute::agent("claude"));
    frame = NativeFrameReading::of(*rig.store, kAt);
    // Off home, the menu ends with Overview, Ctrl+1, leading back to home.
    EXPECT_EQ(frame.options.last().shortcut, QKeySequence(Qt::CTRL | Qt::Key_1));
    EXPECT_EQ(*frame.options.last().route, AccountsRoute::home());

    // Without a page state no gated item shows, and the French words are the system's choice.
    StoreRig empty;
    // With no page state at all, the menu keeps only its three entries that need no flag.
    frame = NativeFrameReading::of(*empty.store, kAt);
    EXPECT_EQ(frame.options.size(), 3);
}

// The failure body needs an error notice while nothing loads; every other mix keeps the loading
// body.
TEST(NativeFrameReading, BeforeTheFirstPageTheFailureFormNeedsAnErrorAndNoLoad) {
    const struct Row {
        const char* name;
        bool loading;
        std::optional<bool> errorNotice; // none: no notice
        NativeFrameReading::Body body;
    } rows[] = {
        {"loading, no notice", true, std::nullopt, NativeFrameReading::Body::loading},
        {"loading with an error notice", true, true, NativeFrameReading::Body::loading},
        {"not loading, an error notice", false, true, NativeFrameReading::Body::failure},
        {"not loading, a plain notice", false, false, NativeFrameReading::Body::loading},
        {"not loading, no notice", false, std::nullopt, NativeFrameReading::Body::loading},
    };
    for (const Row& row : rows) {
        StoreRig rig;
        rig.store->setLoading(row.loading);
        if (row.errorNotice)
            rig.store->show(QStringLiteral("Refused for ana@studio.example"), *row.errorNotice);
        const NativeFrameReading frame = NativeFrameReading::of(*rig.store, kAt);
        EXPECT_EQ(frame.body, row.body) << row.name;
        // A notice never becomes a banner until a page state exists.
        EXPECT_FALSE(frame.banner) << row.name << ": no banner before the first page state";
        EXPECT_FALSE(frame.refreshEnabled) << row.name;
        EXPECT_FALSE(frame.retryEnabled) << row.name << ": no client";
        if (row.body == NativeFrameReading::Body::failure) {
            EXPECT_EQ(frame.failureTooltip, QStringLiteral("Refused for ana@studio.example")) << row.name;
        }
    }
    StoreRig rig;
    NativeFrameReading frame = NativeFrameReading::of(*rig.store, kAt);
    // With no page locale, the tooltip's language is the system's, so either wording passes.
    EXPECT_TRUE(frame.refreshTooltip == u"Refresh accounts" || frame.refreshTooltip == u"Actualiser les comptes");

    // An engine that stopped before its first page: the refresh and the retry are what start it again.
    rig.store->show(QStringLiteral("Engine stopped"), true);
    // Once the engine has stopped, refresh and retry are enabled so they can start it again.
    rig.store->setEngineStopped(true);
    frame = NativeFrameReading::of(*rig.store, kAt);
    EXPECT_EQ(frame.body, NativeFrameReading::Body::failure);
    EXPECT_TRUE(frame.refreshEnabled);
    EXPECT_TRUE(frame.retryEnabled);
}

TEST(NativeFrameReading, TheBannerAndTheFooterFollowTheNoticeTheMaskAndTheReadingsAge) {
    StoreRig rig;
    rig.attachWith(english([](AccountsPageState& p) { p.emailsHidden = true; }));
    // One millisecond short of kOld, so the reading is not yet older.
    NativeFrameReading frame = NativeFrameReading::of(*rig.store, kAt + kOld - 1);
    EXPECT_EQ(frame.body, NativeFrameReading::Body::content);
    EXPECT_FALSE(frame.banner);
    EXPECT_FALSE(frame.olderReading);
    EXPECT_TRUE(frame.hidden);
    EXPECT_EQ(frame.eyeSymbol, QStringLiteral("eye.slash"));
    EXPECT_EQ(frame.eyeLabel, QStringLiteral("Addresses hidden"));
    EXPECT_TRUE(frame.refreshEnabled);
    EXPECT_TRUE(frame.retryEnabled);
    const QDateTime later = QDateTime::fromMSecsSinceEpoch(qint64(kAt + kOld));
    // The refresh tooltip adds the reading time, formatted against the moment the frame was read.
    EXPECT_EQ(frame.refreshTooltip,
              "Refresh accounts\n" +
                  NativeFormat::time(kAt, "en_US", QDateTime::fromMSecsSinceEpoch(qint64(kAt + kOld - 1))));

    // At exactly kOld the older marker shows, and its tooltip is the reading time formatted
    // against that moment.
    frame = NativeFrameReading::of(*rig.store, kAt + kOld);
    EXPECT_EQ(frame.olderReading, QStringLiteral("Older reading"));
    EXPECT_EQ(frame.olderReadingTooltip, NativeFormat::time(kAt, "en_US", later));

    // A stale title marks the reading older even at age zero; this page does not hide addresses,
    // so hidden is false.
    rig.store->setState(english([](AccountsPageState& p) { p.view.title.stale = true; }));
    EXPECT_TRUE(NativeFrameReading::of(*rig.store, kAt).olderReading);
    EXPECT_FALSE(NativeFrameReading::of(*rig.store, kAt).hidden);

    // The notice is set before the masked page, yet the banner shows it masked, so masking happens
    // when the frame is read.
    rig.store->show(QStringLiteral("No way for ana@studio.example"), true);
    rig.store->setState(english([](AccountsPageState& p) { p.emailsHidden = true; }));
    frame = NativeFrameReading::of(*rig.store, kAt);
    ASSERT_TRUE(frame.banner);
    EXPECT_TRUE(frame.banner->error);
    EXPECT_EQ(frame.banner->text, QStringLiteral("No way for an••••@••••.example"));
    EXPECT_EQ(frame.dismissLabel, QStringLiteral("Dismiss"));
}

} // namespace
} // namespace ombrix
