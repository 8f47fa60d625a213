/*
 * Checks account record views through tables of cases: kind display names, which sign-in method a
 * kind offers, lookups on the fixture page, when a working session offers resuming on another
 * computer, session titles and owner lines, and the last component of a path. Each case is checked
 * on its own, with its input streamed into any failure message.
 */
#include "accounts/records/AccountKindView.h"
#include "RecordsTestSupport.h"
#include "accounts/records/AccountSessionView.h"
#include "accounts/records/AccountsPageState.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombrix {
namespace {

using test::fixturePage;
using test::wording;

TEST(AccountKindView, DisplayNames) {
    struct Case {
        const char* kind;
        const char* shown;
    };
    // Each space-separated word gets a capital first letter and lowercase rest, so "GEMINI cli"
    // gives "Gemini Cli". A hyphen does not split a word ("tide-pool" gives "Tide-pool"), runs of
    // spaces are kept, accented letters are raised too, and empty stays empty.
    const Case cases[] = {
        {"claude", "Claude"},       {"codex", "Codex"}, {"gemini", "Gemini"}, {"GEMINI cli", "Gemini Cli"},
        {"tide-pool", "Tide-pool"}, {"", ""},           {"Claude", "Claude"}, {"éclair  deux", "Éclair  Deux"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountKindView::displayName(QString::fromUtf8(c.kind)), QString::fromUtf8(c.shown)) << c.kind;
}

TEST(AccountKindView, SignInMethods) {
    using Main = AccountKindView::SignInMethods::Main;
    struct Case {
        QStringList login;
        bool launch;
        qsizetype terminals;
        AccountKindView::SignInMethods expected;
    };
    // "url" and "device-code" give SignIn whatever the other inputs are. "command" gives SignIn
    // only when the page can launch; without that, it gives OpenTerminal if there is a terminal
    // and CopyCommand if there is none. The last flag is set only with two terminals.
    const Case cases[] = {
        {{"url"}, false, 0, {Main::SignIn, false, false, false}},
        {{"device-code"}, false, 1, {Main::SignIn, true, true, false}},
        {{"command"}, true, 0, {Main::SignIn, false, false, false}},
        {{"command"}, false, 1, {Main::OpenTerminal, false, true, false}},
        {{"command"}, false, 2, {Main::OpenTerminal, false, true, true}},
        {{"command"}, false, 0, {Main::CopyCommand, false, false, false}},
        {{}, true, 0, {Main::CopyCommand, false, false, false}},
        {{"URL", "sms"}, true, 0, {Main::CopyCommand, false, false, false}}, // words compare exactly
    };
    for (const auto& c : cases) {
        // Only the login words of the first fixture kind are swapped, so the rest of the kind
        // stays the same across cases.
        AccountKindView kind = fixturePage().kinds[0];
        kind.login = c.login;
        EXPECT_EQ(kind.signInMethods(c.launch, c.terminals), c.expected) << c.login.join(',').toStdString();
    }
}

TEST(AccountKindView, FixtureKinds) {
    const auto page = fixturePage();
    EXPECT_EQ(page.kindView(QStringLiteral("codex"))->why, QStringLiteral("Sign in with ana@studio.example"));
    EXPECT_FALSE(page.kindView(QStringLiteral("gemini"))->designate);
    // An unknown kind gives a null pointer rather than a default view.
    EXPECT_EQ(page.kindView(QStringLiteral("nobody")), nullptr);
    // gemini signs in only by command, and the page cannot launch one: two terminals are offered instead.
    const auto gemini = page.kindView(QStringLiteral("gemini"))->signInMethods(page.launch, page.terminals->size());
    EXPECT_EQ(gemini.main, AccountKindView::SignInMethods::Main::OpenTerminal);
    EXPECT_TRUE(gemini.terminalPicker);
}

TEST(AccountSessionView, ResumeOnAndTitles) {
    const auto page = fixturePage();
    const auto& working = page.view.account(QStringLiteral("claude-work"))->working;
    ASSERT_EQ(working.size(), 2);
    const AccountSessionView base = working[0]; // owner "run", sid, cwd, nothing pending
    // Resume-on follows the page's moves flag, taken as false when the page has none.
    EXPECT_TRUE(base.offersResumeOn(page.moves.value_or(false)));
    EXPECT_FALSE(working[1].offersResumeOn(true)); // owner "quillpad", control and order pending

    struct Case {
        const char* why;
        std::function<void(AccountSessionView&)> change;
        bool moves;
    };
    const Case cases[] = {
        {"moves disabled", [](auto&) {}, false},
        {"no conversation id", [](auto& s) { s.sid.reset(); }, true},
        {"no owner", [](auto& s) { s.owner.reset(); }, true},
        {"another owner", [](auto& s) { s.owner = QStringLiteral("Run"); }, true},
        {"control pending",
         [](auto& s) {
             s.control = AccountSessionControlView{QStringLiteral("stop"), false};
         },
         true},
        {"move pending",
         [](auto& s) {
             s.order = AccountSessionOrderView{QStringLiteral("x"), false};
         },
         true},
    };
    // Each case changes one thing from a session that offers resume-on, so that one change alone
    // must turn the offer off.
    for (const auto& c : cases) {
        AccountSessionView session = base;
        c.change(session);
        EXPECT_FALSE(session.offersResumeOn(c.moves)) << c.why;
    }

    // The title comes from the last component of cwd.
    EXPECT_EQ(base.title(wording(false)), "atlas");
    EXPECT_TRUE(base.isPriority(page.priorityProject));
    EXPECT_EQ(base.ownerLine(wording(false)), "Owner: run");
    AccountSessionView unnamed = base;
    unnamed.cwd.reset();
    unnamed.name = QStringLiteral("chat with bo@corp.example");
    unnamed.owner.reset();
    // The second wording flag masks the e-mail address in the name; with no cwd the name is the
    // title.
    EXPECT_EQ(unnamed.title(wording(false, true)), "chat with •••@•••");
    EXPECT_FALSE(unnamed.isPriority(page.priorityProject));
    EXPECT_EQ(unnamed.ownerLine(wording(true)), "Propriétaire non déclaré");
}

TEST(AccountsWording, LastPathComponent) {
    struct Case {
        const char* path;
        const char* last;
    };
    const Case cases[] = {
        {"/home/ana/src/atlas", "atlas"},
        {"/home/ana/notes/", "notes"},
        {"atlas", "atlas"},
        {"/", "/"},
        {"//", "/"},
        {"", ""},
        {"/a//b//", "b"},
    };
    // Trailing slashes are dropped before the last part is taken, a root of one or more slashes
    // gives "/", and empty stays empty.
    for (const auto& c : cases)
        EXPECT_EQ(lastPathComponent(QString::fromUtf8(c.path)), QString::fromUtf8(c.last)) << c.path;
}

} // namespace
} // namespace ombrix
