/*
 * Tests NativeShotPlan, which builds the list of named routes and heights from a seeded
 * AccountsStore and picks a provider kind and a first row. It also tests NativeDesignFiles, which
 * reads state.json and the optional variants, agents and machine files beside it. Each test either
 * builds a plan from the shared design fixture with one change applied, or writes files into a
 * temporary folder and reads them back. Bad names or unreadable files must raise NativeFlowError
 * whose message names the culprit.
 */
#include "tools/NativeShotPlan.h"
#include "accounts/service/AccountsStore.h"
#include "foundation/NativeFlowError.h"
#include "foundation/RecordCodec.h"
#include "support/TestSupport.h"
#include "tools/NativeDesignFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombrix {
namespace {

// Falls back to a default AccountsPageState if the fixture does not decode, so the assertions
// below fail rather than crash.
AccountsPageState designState() {
    return codec::decode<AccountsPageState>(test::readFixture(QStringLiteral("design/state.json")).toStdString())
        .value_or(AccountsPageState{});
}

QStringList names(const NativeShotPlan& plan) {
    QStringList out;
    for (const auto& shot : plan.routes)
        out << shot.name;
    return out;
}

// Seeds a fresh store for each call, so plans built from different states never share data.
NativeShotPlan planFor(const AccountsPageState& state) {
    AccountsStore store;
    store.seedDesign(state, nullptr);
    return NativeShotPlan::of(store);
}

TEST(NativeShotPlan, TheRouteListHoldsItsConditionalEntriesOnlyWhenARowFits) {
    // The fixture: claude-work (with counters, twin claude-work-cli marked as its duplicate without counters),
    // claude-personal at its wall (with a duplicate at the wall too), codex-spare without counters.
    const AccountsPageState full = designState();
    const NativeShotPlan plan = planFor(full);
    EXPECT_EQ(plan.kind, "claude");
    ASSERT_TRUE(plan.firstRow);
    EXPECT_EQ(plan.firstRow->id, "claude-work");
    // Seven routes are always present. The last three depend on the rows: account needs a chosen
    // row, account-blocked a row at its wall, and account-unknown a row without counters.
    EXPECT_EQ(names(plan), (QStringList{"home", "agent", "account", "settings", "add", "computers", "sessions", "ready",
                                        "account-blocked", "account-unknown"}));
    EXPECT_EQ(plan.routes[1].route, AccountsRoute::agent("claude"));
    EXPECT_EQ(plan.routes[2].route, AccountsRoute::account("claude-work"));
    // Duplicates come first in the page but are never chosen.
    EXPECT_EQ(plan.routes[8].route, AccountsRoute::account("claude-personal"));
    // codex-spare is the row without counters, so it backs the account-unknown shot.
    EXPECT_EQ(plan.routes[9].route, AccountsRoute::account("codex-spare"));
    // Each planned route has a fixed height in points, listed in the same order as the routes.
    const QList<double> heights = {365, 720, 660, 680, 520, 540, 720, 500, 660, 400};
    for (qsizetype i = 0; i < plan.routes.size(); ++i)
        EXPECT_EQ(plan.routes[i].height, heights[i]) << plan.routes[i].name.toStdString();

    // For one change to the state: the kind expected and whether each of the three conditional
    // routes appears.
    struct Case {
        const char* name;
        std::function<void(AccountsPageState&)> change;
        QString kind;
        bool account, blocked, unknown;
    };
    const std::vector<Case> cases = {
        {"no rows at all", [](AccountsPageState& s) { s.view.rows.clear(); }, "claude", false, false, false},
        {"nobody at a wall",
         [](AccountsPageState& s) {
             for (auto& r : s.view.rows)
                 r.standing = "ok";
         },
         "claude", true, false, true},
        {"a wall with relief counts",
         [](AccountsPageState& s) {
             for (auto& r : s.view.rows)
                 r.standing = r.id == "codex-spare" ? "wall-with-relief" : "ok";
         },
         "claude", true, true, true},
        {"every listed row has counters",
         [](AccountsPageState& s) {
             // Gives row 0's counters to every non-duplicate row without any, so no counterless
             // row is left and account-unknown must disappear.
             for (auto& r : s.view.rows)
                 if (!r.duplicateOf && r.counters.isEmpty())
                     r.counters = s.view.rows[0].counters;
         },
         "claude", true, true, false},
        {"only codex rows",
         [](AccountsPageState& s) { s.view.rows.removeIf([](const AccountView& r) { return r.kind == "claude"; }); },
         "codex", true, false, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy of the full state, so the changes never add up across
        // cases.
        AccountsPageState state = full;
        c.change(state);
        const NativeShotPlan p = planFor(state);
        const QStringList n = names(p);
        EXPECT_EQ(p.kind, c.kind) << c.name;
        EXPECT_EQ(n.contains("account"), c.account) << c.name;
        // The first row exists exactly when the account route does, since that route shows it.
        EXPECT_EQ(p.firstRow.has_value(), c.account) << c.name;
        EXPECT_EQ(n.contains("account-blocked"), c.blocked) << c.name;
        EXPECT_EQ(n.contains("account-unknown"), c.unknown) << c.name;
        for (const char* always : {"home", "agent", "settings", "add", "computers", "sessions", "ready"})
            EXPECT_TRUE(n.contains(always)) << c.name << " " << always;
    }
}

TEST(NativeShotPlan, LanguageAndPasses) {
    const std::vector<std::pair<QString, bool>> locales = {
        {"fr_FR", true}, {"fr", true}, {"fr-CA", true}, {"FR_fr", false}, {"Fr", false}, {"en_US", false}, {"", false}};
    for (const auto& [locale, french] : locales)
        EXPECT_EQ(NativeShotPlan::french(locale), french) << locale.toStdString();

    // Each entry pairs an appearance with the dark flags of its passes: light gives one light
    // pass, dark one dark pass, and anything else, including Dark in capitals and the empty
    // string, gives a light pass then a dark one.
    const std::vector<std::pair<std::optional<QString>, QList<bool>>> passes = {{"light", {false}},
                                                                                {"dark", {true}},
                                                                                {std::nullopt, {false, true}},
                                                                                {"Dark", {false, true}},
                                                                                {"", {false, true}}};
    for (const auto& [appearance, dark] : passes)
        EXPECT_EQ(NativeShotPlan::passes(appearance), dark) << appearance.value_or("none").toStdString();
}

// Variant names become file names. Any name that would be empty, a dot entry, a path, or would
// hold a NUL must be refused before anything is rendered.
TEST(NativeDesignFiles, VariantNamesThatCannotNameAFileStopTheRun) {
    const AccountsPageState state;
    struct Case {
        QString name;
        bool safe;
    };
    const std::vector<Case> cases = {
        {"home-exhausted", true},
        {QStringLiteral("agent…"), true},
        {".hidden", true},
        {"..x", true},
        {"", false},
        {".", false},
        {"..", false},
        {"a/b", false},
        {"../escape", false},
        {"/etc/x", false},
        {QString("a") + QChar(u'\0') + "b", false},
    };
    for (const Case& c : cases) {
        // A valid name is placed first, so a refusal has to come from the name under test and not
        // from the list's first entry.
        const QList<std::pair<QString, AccountsPageState>> variants = {{"fine", state}, {c.name, state}};
        if (c.safe) {
            EXPECT_NO_THROW(NativeDesignFiles::checkNames(variants)) << c.name.toStdString();
            continue;
        }
        try {
            NativeDesignFiles::checkNames(variants);
            ADD_FAILURE() << c.name.toStdString() << " was taken";
        } catch (const NativeFlowError& error) {
            // The refusal must come as a NativeFlowError with the variant-name message, not some
            // other error.
            EXPECT_TRUE(error.message.startsWith("The variant name ")) << error.message.toStdString();
        }
    }
}

// Each test gets its own temporary folder holding a copy of the design state.json. The other
// design files are read from beside it.
class DesignFolder : public testing::Test {
protected:
    QTemporaryDir folder;
    QString state() const { return folder.filePath("state.json"); }
    // Writes bytes to a named file in the folder, replacing any earlier content. A failed open
    // stops the test.
    void put(const QString& name, const QByteArray& bytes) {
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    void SetUp() override { put("state.json", test::readFixture("design/state.json")); }
};

TEST_F(DesignFolder, AbsentOptionalFilesAreNoError) {
    const NativeDesignFiles files = NativeDesignFiles::readBeside(state());
    EXPECT_TRUE(files.variants.isEmpty());
    EXPECT_FALSE(files.agents);
    EXPECT_FALSE(files.machine);
}

TEST_F(DesignFolder, VariantsComeInByteOrderOfTheirNames) {
    const QByteArray page = test::readFixture("design/state.json");
    // "é" (U+00E9) sorts before "😀" (U+1F600) by bytes, and before "ｚ" (U+FF5A); UTF-16 would put the emoji first.
    put("variants.json", "{\"z\":" + page + ",\"agent-b\":" + page + ",\"" + QStringLiteral("ｚ").toUtf8() + "\":" +
                             page + ",\"" + QStringLiteral("😀").toUtf8() + "\":" + page + ",\"Home\":" + page + "}");
    const NativeDesignFiles files = NativeDesignFiles::readBeside(state());
    QStringList order;
    for (const auto& [name, variant] : files.variants)
        order << name;
    // Home comes first because uppercase letters sort before lowercase by bytes.
    EXPECT_EQ(order, (QStringList{"Home", "agent-b", "z", QStringLiteral("ｚ"), QStringLiteral("😀")}));

    // An empty object is a valid file that holds no variants.
    put("variants.json", "{}");
    EXPECT_TRUE(NativeDesignFiles::readBeside(state()).variants.isEmpty());
}

TEST_F(DesignFolder, APresentFileThatDoesNotReadStopsTheRun) {
    // Each entry is a file that is present but does not read: variants as an array, a variant with
    // a number as its locale, agents that is not JSON, and machine.json holding the agents fixture
    // under an agents key.
    const std::vector<std::pair<QString, QByteArray>> cases = {
        {"variants.json", "[]"},
        {"variants.json", "{\"a\": {\"locale\": 3}}"},
        {"agents.json", "not json"},
        {"machine.json", "{\"agents\": " + test::readFixture("design/agents.json") + "}"},
    };
    for (const auto& [name, bytes] : cases) {
        // A fresh folder per case, so one bad file never meets another case or the fixture's
        // folder.
        QTemporaryDir other;
        QFile::copy(state(), other.filePath("state.json"));
        QFile file(other.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        // Closed before the read so the bytes are flushed to disk.
        file.close();
        try {
            NativeDesignFiles::readBeside(other.filePath("state.json"));
            ADD_FAILURE() << name.toStdString() << " was read";
        } catch (const NativeFlowError& error) {
            // The error message must name the file that failed, so a user can tell which one to
            // fix.
            EXPECT_TRUE(error.message.contains(name)) << error.message.toStdString();
        }
    }

    // Once the real fixtures are in place, both optional files load, and the machine file shows
    // its one waiting session.
    put("machine.json", test::readFixture("design/machine.json"));
    put("agents.json", test::readFixture("design/agents.json"));
    const NativeDesignFiles files = NativeDesignFiles::readBeside(state());
    EXPECT_TRUE(files.agents);
    ASSERT_TRUE(files.machine);
    EXPECT_EQ(files.machine->waiting.sessions.size(), 1);
}

// Unlike the optional files, state.json must exist and decode. A missing file and one whose view
// is a number both raise NativeFlowError.
TEST(NativeDesignFilesState, AMissingOrUnreadableStateFileIsAnError) {
    QTemporaryDir folder;
    EXPECT_THROW(NativeDesignFiles::readState(folder.filePath("absent.json")), NativeFlowError);
    QFile file(folder.filePath("bad.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"view\": 1}");
    file.close();
    EXPECT_THROW(NativeDesignFiles::readState(file.fileName()), NativeFlowError);
    EXPECT_EQ(NativeDesignFiles::readState(test::fixturePath("design/state.json")).locale, "en_US");
}

} // namespace
} // namespace ombrix
