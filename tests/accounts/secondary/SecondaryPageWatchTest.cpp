#include "accounts/secondary/SecondaryPageWatch.h"

#include "accounts/service/AccountsStoreRig.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombrix {

namespace {

using test::StoreRig;

// Counts what a watch on the rig's store tells, the store holding the fixture page from the start.
struct WatchRig {
    StoreRig rig;
    std::unique_ptr<SecondaryPageWatch> watch;
    int told = 0;

    explicit WatchRig(std::function<QStringList(const AccountsStore&)> fromAccounts = {}) {
        rig.store->setState(test::fixturePage());
        std::function<QStringList()> words;
        if (fromAccounts)
            words = [this, fromAccounts] { return fromAccounts(*rig.store); };
        watch = std::make_unique<SecondaryPageWatch>(*rig.store, words);
        QObject::connect(watch.get(), &SecondaryPageWatch::changed, [this] { ++told; });
    }
    void take(const std::function<void(AccountsPageState&)>& edit) {
        AccountsPageState page = *rig.store->state();
        if (edit)
            edit(page);
        rig.store->setState(page);
    }
};

// The accounts read again a quarter-minute later: each read at that moment, the first one's sessions changed.
void readAgain(AccountsPageState& page) {
    page.view.at += 15'000;
    for (AccountView& row : page.view.rows)
        row.readAt = page.view.at;
    page.view.rows[0].working.clear();
}

// A page read again that reads the accounts again and nothing else (the store's read every 15 seconds, mostly) asks
// no secondary screen to draw itself again; a change anywhere else in the page does, each time it changes.
TEST(SecondaryPageWatch, TellsOfAPageOnlyWhenWhatTheScreensDrawOfItChanged) {
    const struct {
        const char* name;
        std::function<void(AccountsPageState&)> edit;
        bool told;
    } rows[] = {
        {"the same page again", {}, false},
        {"the accounts read again", readAgain, false},
        {"the language", [](AccountsPageState& page) { page.locale = QStringLiteral("en_US"); }, true},
        {"addresses hidden", [](AccountsPageState& page) { page.emailsHidden = true; }, true},
        {"moves offered no more", [](AccountsPageState& page) { page.moves = false; }, true},
        {"a kind that can be chosen no more", [](AccountsPageState& page) { page.kinds[0].designate = false; }, true},
        {"a terminal fewer", [](AccountsPageState& page) { page.terminals->removeLast(); }, true},
        {"the accounts read again and the language",
         [](AccountsPageState& page) {
             readAgain(page);
             page.locale = QStringLiteral("en_US");
         },
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WatchRig r;
        r.take(row.edit);
        EXPECT_EQ(r.told, row.told ? 1 : 0);
        // The same page once more: nothing more to tell.
        r.take(readAgain);
        EXPECT_EQ(r.told, row.told ? 1 : 0);
    }
}

// The first page, and no page at all (a client let go), are changes; so are the words a screen takes from the
// accounts' reading, and only those of the reading.
TEST(SecondaryPageWatch, TellsOfTheFirstPageOfNoneAndOfTheWordsTakenFromTheAccounts) {
    {
        StoreRig rig;
        SecondaryPageWatch watch(*rig.store);
        int told = 0;
        QObject::connect(&watch, &SecondaryPageWatch::changed, [&] { ++told; });
        rig.store->setState(test::fixturePage());
        EXPECT_EQ(told, 1) << "the first page";
        rig.store->setState(std::nullopt);
        EXPECT_EQ(told, 2) << "no page";
    }
    WatchRig r([](const AccountsStore& store) { return QStringList{store.state()->view.rows[0].label}; });
    r.take(readAgain);
    EXPECT_EQ(r.told, 0) << "the account's name stays";
    r.take([](AccountsPageState& page) { page.view.rows[0].label = QStringLiteral("Evenings"); });
    EXPECT_EQ(r.told, 1) << "the account renamed";
    r.take([](AccountsPageState& page) { page.view.rows[1].label = QStringLiteral("Weekends"); });
    EXPECT_EQ(r.told, 1) << "another account renamed, which the screen does not name";
}

} // namespace

} // namespace ombrix
