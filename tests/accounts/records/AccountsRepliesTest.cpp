/*
 * Checks the accounts reply records in two ways. Applying each reply to an optional page state
 * must change exactly the fields that reply owns, and must change nothing when no page is held.
 * Decoding each reply from text must accept or refuse documents as its coding rules say. Page
 * changes are compared through codec::toJson of the whole page, so a field a reply wrongly touches
 * shows up as a difference. A failed install reply is checked on its own, because its applyTo
 * returns false and must leave the page as it was.
 */
#include "accounts/records/AccountsInstallCliReply.h"
#include "accounts/records/AccountsNoticeReply.h"
#include "accounts/records/AccountsSettingReplies.h"
#include "accounts/records/AccountsVerbReply.h"

#include "RecordsTestSupport.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace ombrix {
namespace {

using Json = codec::Json;

using test::fixturePage;

// A glance unlike the fixture's, to tell the two apart after a reply.
AccountsGlanceView otherGlance() {
    // Every value set here has to differ from the fixture's glance. The changesFixture check below
    // fails if they happen to match, since the verb and refresh cases would then prove nothing.
    AccountsGlanceView glance;
    glance.at = 42;
    glance.title.standing = QStringLiteral("out");
    glance.title.stale = true;
    return glance;
}

// Each reply writes exactly its own fields into a held page state and leaves every other field as it was.
TEST(AccountsReplies, EachReplyWritesOnlyItsFieldsIntoTheHeldPage) {
    // Each case copies this page afresh, so one case's writes never reach the next.
    const auto original = fixturePage();
    struct Case {
        const char* why;
        // apply runs the reply against the held page. expect makes the same change by hand on a
        // copy, and the two pages are compared whole.
        std::function<void(std::optional<AccountsPageState>&)> apply;
        std::function<void(AccountsPageState&)> expect; // the change the reply makes to the original
        bool changesFixture = true;                     // a clearing reply leaves a fixture without the field as it was
    };
    const Case cases[] = {
        {"verb reply, ok",
         [](auto& page) {
             // Only the view changes. The notice text does not appear anywhere in the page's
             // encoded fields, since the whole-page comparison would otherwise fail.
             AccountsVerbReply{true, "Done", otherGlance()}.applyTo(page);
         },
         [](auto& page) { page.view = otherGlance(); }},
        {"verb reply, not ok: the view is still replaced",
         [](auto& page) {
             AccountsVerbReply{false, "Refused", otherGlance()}.applyTo(page);
         },
         [](auto& page) { page.view = otherGlance(); }},
        {"refresh", [](auto& page) { AccountsRefreshReply{otherGlance()}.applyTo(page); },
         [](auto& page) { page.view = otherGlance(); }},
        {"privacy", [&](auto& page) { AccountsPrivacyReply{!original.emailsHidden.value_or(false)}.applyTo(page); },
         [](auto& page) { page.emailsHidden = !page.emailsHidden.value_or(false); }},
        {"sounds", [&](auto& page) { AccountsSoundsReply{!original.sounds.value_or(true)}.applyTo(page); },
         [](auto& page) { page.sounds = !page.sounds.value_or(true); }},
        {"notify", [&](auto& page) { AccountsNotifyReply{!original.notifyOnce}.applyTo(page); },
         [](auto& page) { page.notifyOnce = !page.notifyOnce; }},
        {"kind filter set", [](auto& page) { AccountsKindFilterReply{QStringLiteral("zorbel")}.applyTo(page); },
         [](auto& page) { page.kindFilter = QStringLiteral("zorbel"); }},
        {"kind filter cleared",
         [](auto& page) {
             AccountsKindFilterReply{QStringLiteral("zorbel")}.applyTo(page);
             // The filter is set first and then cleared. This proves the empty reply resets the
             // field, rather than leaving the earlier value in place.
             AccountsKindFilterReply{}.applyTo(page);
         },
         [](auto& page) { page.kindFilter.reset(); }, false},
        {"priority set",
         [](auto& page) { AccountsPriorityProjectReply{QStringLiteral("/srv/elsewhere")}.applyTo(page); },
         [](auto& page) { page.priorityProject = QStringLiteral("/srv/elsewhere"); }},
        {"priority cleared",
         [](auto& page) {
             AccountsPriorityProjectReply{QStringLiteral("/srv/elsewhere")}.applyTo(page);
             // Same set-then-clear order as the kind filter case, here for the priority project.
             AccountsPriorityProjectReply{}.applyTo(page);
         },
         [](auto& page) { page.priorityProject.reset(); }, false},
        {"rotation replaces the whole map: kinds it leaves out read as on afterwards",
         [](auto& page) {
             // The reply's map replaces the page's rotation outright. Any kind the fixture had in
             // its rotation is dropped, not merged in.
             AccountsRotationReply{{{"zorbel", false}}}.applyTo(page);
         },
         [](auto& page) {
             page.rotation = QMap<QString, bool>{{"zorbel", false}};
         }},
        {"install ok",
         [](auto& page) {
             // The braced pair builds a CliWrapperView of state and path. An ok install writes
             // both the wrapper and the command name into the page.
             AccountsInstallCliReply{true, {"here", "/home/me/.local/bin/zorbel"}, "zorbel"}.applyTo(page);
         },
         [](auto& page) {
             page.cli = CliWrapperView{"here", "/home/me/.local/bin/zorbel"};
             page.cliCommand = QStringLiteral("zorbel");
         }},
    };
    for (const auto& c : cases) {
        // applyTo takes the optional itself, so it can tell whether a page is held at all.
        std::optional<AccountsPageState> page = original;
        c.apply(page);
        auto expected = original;
        c.expect(expected);
        // ASSERT ends the whole test, not only this case, before *page is read on an emptied
        // optional.
        ASSERT_TRUE(page) << c.why;
        // Comparing encoded JSON rather than the structs checks every coded field of the page at
        // once.
        EXPECT_EQ(codec::toJson(*page), codec::toJson(expected)) << c.why;
        // A reply that sets a value must really change the fixture, or the line above proves nothing.
        if (c.changesFixture) {
            EXPECT_NE(codec::toJson(expected), codec::toJson(original)) << c.why;
        }

        // With no page state held, the reply's values are dropped and no page appears.
        std::optional<AccountsPageState> none;
        c.apply(none);
        EXPECT_FALSE(none) << c.why;
    }
}

// A failed install reports false. It keeps both the cli wrapper and the command, even though the
// reply carries new ones for each.
TEST(AccountsReplies, AFailedInstallChangesNeitherCommandNorName) {
    const auto original = fixturePage();
    std::optional<AccountsPageState> page = original;
    EXPECT_FALSE((AccountsInstallCliReply{false, {"here", "/home/me/.local/bin/zorbel"}, "zorbel"}.applyTo(page)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->cli, original.cli);
    EXPECT_EQ(page->cliCommand, original.cliCommand);
    // The whole-page comparison also rules out the failed reply touching any other field.
    EXPECT_EQ(codec::toJson(*page), codec::toJson(original));
}

// Each case pairs a decoder with a document. readable says whether codec::decode must yield a
// value.
TEST(AccountsReplies, ReadByTheCodingRules) {
    struct Case {
        const char* why;
        std::function<bool(const std::string&)> reads;
        std::string json;
        bool readable;
    };
    // The encoded otherGlance is spliced into every document that needs a valid view, so only the
    // field under test can make it fail.
    const auto glance = codec::encode(otherGlance());
    const auto verb = [](const std::string& j) { return codec::decode<AccountsVerbReply>(j).has_value(); };
    const auto refresh = [](const std::string& j) { return codec::decode<AccountsRefreshReply>(j).has_value(); };
    const auto notice = [](const std::string& j) { return codec::decode<AccountsNoticeReply>(j).has_value(); };
    const auto privacy = [](const std::string& j) { return codec::decode<AccountsPrivacyReply>(j).has_value(); };
    const auto kindFilter = [](const std::string& j) { return codec::decode<AccountsKindFilterReply>(j).has_value(); };
    const auto rotation = [](const std::string& j) { return codec::decode<AccountsRotationReply>(j).has_value(); };
    const auto install = [](const std::string& j) { return codec::decode<AccountsInstallCliReply>(j).has_value(); };
    // Required fields are refused when missing or null, and a nested view must itself be complete.
    // The kind filter is optional, so an absent key and null both read as no filter. A boolean
    // given as 0 is refused. A rotation map refuses null entries and must be present.
    const Case cases[] = {
        {"verb", verb, R"({"ok": false, "notice": "No", "view": )" + glance + "}", true},
        {"verb without view", verb, R"({"ok": true, "notice": "Yes"})", false},
        {"verb with null notice", verb, R"({"ok": true, "notice": null, "view": )" + glance + "}", false},
        {"refresh", refresh, R"({"view": )" + glance + "}", true},
        {"refresh with a broken view", refresh, R"({"view": {"rows": []}})", false},
        {"notice", notice, R"({"ok": true, "notice": "Started"})", true},
        {"notice without ok", notice, R"({"notice": "Started"})", false},
        {"privacy", privacy, R"({"emailsHidden": false})", true},
        {"privacy as a number", privacy, R"({"emailsHidden": 0})", false},
        {"kind filter of {}", kindFilter, "{}", true},
        {"kind filter null", kindFilter, R"({"kindFilter": null})", true},
        {"kind filter number", kindFilter, R"({"kindFilter": 1})", false},
        {"rotation", rotation, R"({"rotation": {"claude": true, "codex": false}})", true},
        {"rotation with a null entry", rotation, R"({"rotation": {"claude": null}})", false},
        {"rotation missing", rotation, "{}", false},
        {"install", install, R"({"ok": false, "cli": {"state": "absent", "path": "/p"}, "cliCommand": "ombrix"})",
         true},
        {"install without cli", install, R"({"ok": true, "cliCommand": "ombrix"})", false},
    };
    // The case name is printed with any mismatch, so a failure names the document that read
    // wrongly.
    for (const auto& c : cases)
        EXPECT_EQ(c.reads(c.json), c.readable) << c.why;
}

} // namespace
} // namespace ombrix
