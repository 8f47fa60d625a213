/*
 * Checks how usageDetails turns an AccountUsageByTranscriptView into the ordered AccountUsageLine
 * rows shown for an account or a kind, each with a style, a text, an optional figure and a share.
 * The tests read a full reading in English and French. They then strip a reading down to see which
 * sections vanish and how the coverage and attribution words are chosen. Last, they check that
 * share rows shorten project paths, mask address-like model names and cap the shown percentage
 * while keeping the raw share.
 */
#include "accounts/records/AccountUsageByTranscriptView.h"
#include "RecordsTestSupport.h"
#include "accounts/records/AccountsPageState.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::wording;
using Style = AccountUsageLine::Style;

// Reduces lines to their texts so that one comparison checks both content and order; styles and
// figures are checked on chosen lines separately.
QStringList textsOf(const QList<AccountUsageLine>& lines) {
    QStringList texts;
    for (const auto& line : lines)
        texts << line.text;
    return texts;
}

TEST(AccountUsageByTranscriptView, DetailLinesInTheirOrder) {
    const auto page = fixturePage();
    const auto& usage = *page.view.account(QStringLiteral("claude-work"))->usageByTranscript; // ten days, a window
    const auto lines = usageDetails(&usage, wording(false));
    const QStringList expected = {
        "Complete coverage",
        "Measurements belong to the account folder.",
        "Read: T1765699970000",
        "5 min: 2100 tokens/min",
        "15 min: 2111 tokens/min",
        "Projects · 15 min",
        "atlas",
        "notes",
        "Models · 15 min",
        "lumen-4",
        "mote",
        "Window observed since T1765689170000",
        // the last seven of ten days, oldest first, counts without fraction digits
        "2025-12-08 · 107502 tokens",
        "2025-12-09 · 110002 tokens",
        "2025-12-10 · 112503 tokens",
        "2025-12-11 · 115003 tokens",
        "2025-12-12 · 117504 tokens",
        "2025-12-13 · 120004 tokens",
        "2025-12-14 · 122505 tokens",
    };
    EXPECT_EQ(textsOf(lines), expected);
    // Index 5 is the projects heading, right after the five reading lines: coverage, attribution,
    // read time, 5 min and 15 min.
    EXPECT_EQ(lines[5].style, Style::Title);
    // A share row keeps the raw share 0.66 beside its rounded percentage text.
    EXPECT_EQ(lines[6], (AccountUsageLine{Style::Share, QStringLiteral("atlas"), QStringLiteral("66 %"), 0.66}));

    // The kind's reading: partial, unattributable, no window, three days.
    const auto kind = usageDetails(page.view.usageFor(QStringLiteral("claude")), wording(true));
    const QStringList french = textsOf(kind);
    EXPECT_EQ(french[0], "Couverture partielle");
    EXPECT_EQ(french[1], "L’activité ne peut pas être attribuée à un seul compte.");
    EXPECT_EQ(french[2], "Lecture : T1765699970000");
    EXPECT_EQ(french[3], "5 min : 2100 jetons/min");
    EXPECT_TRUE(french.contains("Fenêtre de quota inconnue"));
    EXPECT_EQ(french.last(), "2025-12-14 · 105001 jetons");
    // Five reading lines, a heading plus two rows each for projects and models, the window line
    // and three days make 15.
    EXPECT_EQ(french.size(), 5 + 3 + 3 + 1 + 3);
}

TEST(AccountUsageByTranscriptView, SparseReadings) {
    const auto page = fixturePage();
    EXPECT_EQ(textsOf(usageDetails(nullptr, wording(false))),
              QStringList{"Activity measurement or attribution unavailable."});
    EXPECT_EQ(textsOf(usageDetails(page.view.usageFor(QStringLiteral("codex")), wording(true))),
              QStringList{"Mesure ou attribution de l’activité indisponible."}); // a null entry

    // A copy of the kind's reading with projects, models, days and window removed, so only the
    // reading lines and the closing window line are left.
    AccountUsageByTranscriptView bare = *page.view.usageFor(QStringLiteral("claude"));
    bare.recent.byProject.clear();
    bare.recent.byModel.clear();
    bare.daily.clear();
    bare.window.reset();
    struct Case {
        const char* coverage;
        const char* attribution;
        const char* first;
        int count;
    };
    // The attribution sentence appears only for "folder" and "unknown", giving 6 lines instead of
    // 5. Coverage words match case-sensitively, so "Complete" and the empty string both read as
    // unavailable.
    const Case cases[] = {
        {"complete", "other", "Complete coverage", 5},
        {"partial", "folder", "Partial coverage", 6},
        {"", "unknown", "Coverage unavailable", 6},
        {"Complete", "", "Coverage unavailable", 5},
    };
    for (const auto& c : cases) {
        bare.coverage = QString::fromUtf8(c.coverage);
        bare.attribution = QString::fromUtf8(c.attribution);
        const auto lines = textsOf(usageDetails(&bare, wording(false)));
        EXPECT_EQ(lines.first(), QString::fromUtf8(c.first)) << c.coverage;
        EXPECT_EQ(lines.size(), c.count) << c.coverage;
        EXPECT_EQ(lines.last(), "Quota window unknown") << c.coverage;
    }
}

TEST(AccountUsageByTranscriptView, ShareRowsNameProjectsAndModelsAndCapTheirPercentage) {
    AccountUsageByTranscriptView usage = *fixturePage().view.usageFor(QStringLiteral("claude"));
    usage.recent.byProject = {{QStringLiteral("/home/ana@studio.example/src/site/"), 10, 1.7}};
    usage.recent.byModel = {{QStringLiteral("team/lumen@corp.example"), 10, 0.5}};
    // wording(false, true) is English with addresses masked.
    const auto lines = usageDetails(&usage, wording(false, true));
    const auto project =
        std::find_if(lines.cbegin(), lines.cend(), [](const auto& l) { return l.style == Style::Share; });
    ASSERT_NE(project, lines.cend());
    // The path's last component becomes the name even with a trailing slash, and a share of 1.7
    // shows as "100 %" while the row still carries 1.7.
    EXPECT_EQ(*project, (AccountUsageLine{Style::Share, QStringLiteral("site"), QStringLiteral("100 %"), 1.7}));
    // Two rows on, past the models heading, sits the model row, with its address-like part masked.
    EXPECT_EQ(*(project + 2),
              (AccountUsageLine{Style::Share, QStringLiteral("team/•••@•••"), QStringLiteral("50 %"), 0.5}));

    // With one day left, lastDays returns just that day rather than padding to seven.
    usage.daily = usage.daily.mid(0, 1);
    EXPECT_EQ(usage.lastDays().size(), 1);
}

} // namespace
} // namespace ombrix
