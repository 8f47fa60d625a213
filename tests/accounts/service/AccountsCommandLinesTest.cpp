/*
 * Checks the shell lines AccountsCommandLines builds from a page state: the run line for an
 * account, whether to offer installing the command, how that offer is worded, and how a line is
 * rewritten once the command is installed. Each test starts from fixturePage(), changes one field
 * such as cliCommand or cli, and compares the result row by row. Each function is also called with
 * no page state at all (std::nullopt).
 */
#include "accounts/service/AccountsCommandLines.h"

#include "accounts/records/RecordsTestSupport.h"
#include "accounts/service/AccountsPresentation.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;

// Words are quoted only when needed, an inner quote written as '\'' (so ana's work becomes
// 'ana'\''s work'). The ambient account appears as the word ambient instead of its id
// claude-local. Without cliCommand the line starts with plain ombrix.
TEST(AccountsCommandLines, RunLineQuotesEveryWordAfterTheEnginesCommand) {
    AccountView ambient;
    ambient.id = "claude-local";
    ambient.kind = "claude";
    ambient.ambient = true;
    AccountView quoted;
    quoted.id = "ana's work";
    quoted.kind = "codex";
    const struct {
        const char* name;
        std::optional<QString> cliCommand;
        const AccountView* account;
        QString line;
    } rows[] = {
        {"ambient, default command", std::nullopt, &ambient, "ombrix run claude ambient --"},
        {"an id with a quote", std::nullopt, &quoted, "ombrix run codex 'ana'\\''s work' --"},
        {"an installed path", "/home/ana/.local/bin/ombrix", &quoted,
         "/home/ana/.local/bin/ombrix run codex 'ana'\\''s work' --"},
        // The engine gives its command ready for a shell: it is kept as given, its own quotes included.
        {"a path the engine quoted", "'/home/ana/My Tools/ombrix'", &ambient,
         "'/home/ana/My Tools/ombrix' run claude ambient --"},
        {"a path with an escaped space", "/home/ana/My\\ Tools/ombrix", &quoted,
         "/home/ana/My\\ Tools/ombrix run codex 'ana'\\''s work' --"},
    };
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = fixturePage();
        state->cliCommand = row.cliCommand;
        EXPECT_EQ(AccountsCommandLines::runLine(state, *row.account), row.line) << row.name;
    }
    // With no page state at all, the line falls back to the bare ombrix command.
    EXPECT_EQ(AccountsCommandLines::runLine(std::nullopt, ambient), "ombrix run claude ambient --");
}

// Only the cli state "here" holds back the offer. Any other state, even an empty string, offers
// it. A page with no cli entry, or no page, never offers.
TEST(AccountsCommandLines, OffersTheInstallationOnlyWhenTheCommandIsNotHere) {
    const struct {
        std::optional<QString> cliState; // none: no `cli`
        bool offers;
    } rows[] = {{"here", false}, {"elsewhere", true}, {"absent", true}, {"", true}, {std::nullopt, false}};
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = fixturePage();
        // The fixture may carry its own cli entry, so it is cleared first; a row with no cliState
        // then keeps it absent.
        state->cli.reset();
        if (row.cliState)
            state->cli = CliWrapperView{*row.cliState, "/home/ana/.local/bin/ombrix"};
        EXPECT_EQ(AccountsCommandLines::needsInstall(state), row.offers) << row.cliState.value_or("none").toStdString();
    }
    EXPECT_FALSE(AccountsCommandLines::needsInstall(std::nullopt));
}

// The offer's language follows state->locale. When emailsHidden is set, the path goes through the
// same masking as emails, so only /h and .example of its address-like part stay readable.
TEST(AccountsCommandLines, WordsTheOfferInTheStoresLanguageWithTheMaskedPath) {
    std::optional<AccountsPageState> state = fixturePage();
    state->cli = CliWrapperView{"absent", "/home/ana@studio.example/bin/ombrix"};
    state->emailsHidden = true;
    state->locale = "en";
    EXPECT_EQ(AccountsCommandLines::installOffer(AccountsPresentation(state), state),
              (AccountsInstallOffer{"Install the ombrix command?",
                                    "The command will be available in your terminal: /h••••@••••.example/bin/ombrix",
                                    "Install and copy", "Cancel"}));
    state->locale = "fr_FR";
    state->emailsHidden = false;
    EXPECT_EQ(
        AccountsCommandLines::installOffer(AccountsPresentation(state), state),
        (AccountsInstallOffer{"Installer la commande ombrix ?",
                              "La commande sera disponible dans votre terminal : /home/ana@studio.example/bin/ombrix",
                              "Installer et copier", "Annuler"}));
}

// The installed cliCommand prefix, quoted or not, is turned back into plain ombrix only when a
// space follows it. A longer name such as ombrixx, another command, the bare path with nothing
// after it, or no cliCommand leave the line unchanged.
TEST(AccountsCommandLines, AfterInstallingTheLineBeginsWithTheInstalledCommand) {
    const struct {
        std::optional<QString> cliCommand;
        QString line;
        QString copied;
    } rows[] = {
        {"/opt/tp/ombrix", "/opt/tp/ombrix run codex acct --", "ombrix run codex acct --"},
        {"/opt/tp/ombrix", "/opt/tp/ombrixx run codex acct --", "/opt/tp/ombrixx run codex acct --"},
        {"/opt/tp/ombrix", "other run codex acct --", "other run codex acct --"},
        {"/opt/tp/ombrix", "/opt/tp/ombrix", "/opt/tp/ombrix"},
        {"/opt/My Tools/ombrix", "'/opt/My Tools/ombrix' run claude ambient --", "ombrix run claude ambient --"},
        {"/opt/My Tools/ombrix", "/opt/My Tools/ombrix run claude ambient --", "ombrix run claude ambient --"},
        {std::nullopt, "ombrix run codex acct --", "ombrix run codex acct --"},
    };
    for (const auto& row : rows) {
        std::optional<AccountsPageState> state = fixturePage();
        state->cliCommand = row.cliCommand;
        EXPECT_EQ(AccountsCommandLines::lineAfterInstall(state, row.line), row.copied) << row.line.toStdString();
    }
    // Without a page state the line is returned as given.
    EXPECT_EQ(AccountsCommandLines::lineAfterInstall(std::nullopt, "/x run"), "/x run");
}

} // namespace
} // namespace ombrix
