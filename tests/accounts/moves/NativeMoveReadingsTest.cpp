/*
 * Tests that the move readings turn a staged move operation and the store's page state into
 * display text. Each test builds a StoreRig, sets the locale with `page` and, where needed, the
 * fleet offer and hidden addresses. It stages the operation's state, error and lost flag through
 * NativeMoveOperationProbe and then reads it. Results are checked for their title, symbol and
 * failed flag. Progress is checked for its body kind, current and previous steps and result
 * details. Return rows are checked for their spinner, symbol and action. Texts are compared in
 * English and French.
 */
#include "accounts/moves/NativeMoveReadings.h"
#include "accounts/moves/NativeMoveWords.h"

#include "MoveTestSupport.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;
using Body = NativeMoveProgressReading::Body;

// A store holding the fixture page in `locale`, with the fleet offered or not and addresses shown or hidden.
void page(StoreRig& rig, const char* locale, bool fleet = false, bool hidden = false) {
    // The defaults are always written, so a call that omits fleet or hidden turns them off even if
    // an earlier call turned them on.
    rig.store->setState(fixturePage([&](AccountsPageState& p) {
        p.locale = locale;
        p.fleet = fleet;
        p.emailsHidden = hidden;
    }));
}

// Builds an operation for the codexForward request and forces the given state, error and lost flag
// onto it, so a reading can be taken without running a move; a null state is a move that has not
// reported yet.
std::shared_ptr<NativeMoveOperation> staged(std::optional<AccountsMoveState> state,
                                            std::optional<QString> error = std::nullopt, bool lost = false) {
    // Every operation staged here carries the same request, which is why return rows later all
    // expect the same title.
    auto operation = NativeMoveOperation::create(test::codexForward());
    NativeMoveOperationProbe::stage(*operation, std::move(state), std::move(error), lost);
    return operation;
}

TEST(NativeMoveWords, TheResultTitleTakesTheFirstRuleThatMatches) {
    StoreRig rig;
    // Only `started == true` counts as handed off; absent and false both read as an incomplete,
    // failed hand-off, as the table rows below show.
    auto handed = [](std::optional<bool> started) {
        auto made = test::result("handed");
        made.started = started;
        return made;
    };
    // One row per rule, in the order the rules are tried; the title is looked up in both
    // languages, while the symbol and failed flag are locale-free.
    const struct {
        AccountsMoveResult result;
        const char* english;
        const char* french;
        const char* symbol;
        bool failed;
    } cases[] = {
        {test::result("ordered"), "Requested in terminal", "Demandé au terminal", "clock", false},
        {handed(true), "Work handed off", "Travail transmis", "checkmark.circle", false},
        {handed(std::nullopt), "Handoff incomplete", "Transmission incomplète", "checkmark.circle", true},
        {handed(false), "Handoff incomplete", "Transmission incomplète", "checkmark.circle", true},
        {test::result("stopped"), "Move interrupted", "Déplacement interrompu", "exclamationmark.circle", true},
        {test::result("back"), "Back on this computer", "De retour sur cet ordinateur", "checkmark.circle", false},
        {test::result("moved", "studio"), "Conversation on studio", "Conversation sur studio", "checkmark.circle",
         false},
        {test::result("Moved"), "Unknown result", "Résultat inconnu", "checkmark.circle", false},
        {test::result(""), "Unknown result", "Résultat inconnu", "checkmark.circle", false},
    };
    // The page is reset before each lookup so that the French check runs on a fresh French store,
    // not on the English one.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.english);
        page(rig, "en_GB");
        EXPECT_EQ(NativeMoveWords::resultTitle(row.result, *rig.store), QString::fromUtf8(row.english));
        // A mixed-case locale with a region ("FR-ca") still has to pick the French texts.
        page(rig, "FR-ca");
        EXPECT_EQ(NativeMoveWords::resultTitle(row.result, *rig.store), QString::fromUtf8(row.french));
        EXPECT_EQ(NativeMoveWords::resultSymbol(row.result), QString::fromUtf8(row.symbol));
        // The last two rows show that outcomes match case-sensitively: "Moved" and an empty
        // outcome fall to "Unknown result", keep the checkmark and are not failures.
        EXPECT_EQ(NativeMoveWords::failed(row.result), row.failed);
    }
    // The machine is masked while addresses are hidden.
    page(rig, "en", false, true);
    // The machine name is an address here, so with addresses hidden the title keeps its English
    // prefix but must not carry the address.
    const QString title = NativeMoveWords::resultTitle(test::result("moved", "ana@studio.example"), *rig.store);
    EXPECT_FALSE(title.contains(QStringLiteral("ana@studio.example"))) << title.toStdString();
    EXPECT_TRUE(title.startsWith(QStringLiteral("Conversation on ")));
}

// Checks which body a progress reading picks from the operation's state, error and lost flag, and
// the texts that go with a running body.
TEST(NativeMoveProgressReading, StartingRunningAndTheErrorPhase) {
    StoreRig rig;
    page(rig, "en");
    // Two error-phase states, with and without text, show that `failure` carries the phase's text
    // and is empty when there is none.
    AccountsMoveState errorPhase;
    errorPhase.phase = "error";
    errorPhase.text = QStringLiteral("studio is asleep");
    AccountsMoveState errorBare;
    errorBare.phase = "error";
    // A "done" phase with no result attached, which must not read as a result.
    AccountsMoveState endedBare;
    endedBare.phase = "done";
    const struct {
        const char* name;
        std::shared_ptr<NativeMoveOperation> operation;
        std::optional<QString> error;
        Body body;
        std::optional<QString> step;
        QList<QString> previous;
    } cases[] = {
        {"just started", staged(std::nullopt), std::nullopt, Body::starting, std::nullopt, {}},
        {"refused",
         staged(std::nullopt, QString("Move refused")),
         QString("Move refused"),
         Body::nothing,
         std::nullopt,
         {}},
        {"running without steps", staged(test::running({})), std::nullopt, Body::running, std::nullopt, {}},
        {"running, one step", staged(test::running({"Copying"})), std::nullopt, Body::running, QString("Copying"), {}},
        {"running, three steps", staged(test::running({"One", "Two", "Three"})), std::nullopt, Body::running,
         QString("Three"), QList<QString>{"One", "Two"}},
        {"a missed status above the running block",
         staged(test::running({"Copying"}), QString("Move status unavailable")),
         QString("Move status unavailable"),
         Body::running,
         QString("Copying"),
         {}},
        {"the error phase", staged(errorPhase), std::nullopt, Body::failed, std::nullopt, {}},
        {"lost",
         staged(test::running(), QString("Move status unavailable"), true),
         QString("Move status unavailable"),
         Body::nothing,
         std::nullopt,
         {}},
        {"ended without a result", staged(endedBare), std::nullopt, Body::nothing, std::nullopt, {}},
    };
    // Every row checks error, body, step and previous steps together, so a case cannot pass by
    // matching one field alone.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto reading = NativeMoveProgressReading::of(*row.operation, *rig.store);
        EXPECT_EQ(reading.error, row.error);
        EXPECT_EQ(reading.body, row.body);
        EXPECT_EQ(reading.step, row.step);
        EXPECT_EQ(reading.previousSteps, row.previous);
        // The running texts are only checked for running rows; the previous-steps title is empty
        // when there are no earlier steps.
        if (row.body == Body::running) {
            EXPECT_EQ(reading.moving, QStringLiteral("Moving…"));
            EXPECT_EQ(reading.closeHint, QStringLiteral("You can close this view. The move continues."));
            EXPECT_EQ(reading.previousTitle, row.previous.isEmpty() ? QString() : QStringLiteral("Previous steps"));
        }
    }
    EXPECT_EQ(NativeMoveProgressReading::of(*staged(errorPhase), *rig.store).failure,
              QStringLiteral("studio is asleep"));
    EXPECT_EQ(NativeMoveProgressReading::of(*staged(errorBare), *rig.store).failure, QString());
    // The French strings are checked on a run with two steps, so the previous-steps title is
    // present to compare.
    page(rig, "fr");
    const auto french = NativeMoveProgressReading::of(*staged(test::running({"a", "b"})), *rig.store);
    EXPECT_EQ(french.moving, QStringLiteral("Déplacement en cours…"));
    EXPECT_EQ(french.closeHint, QStringLiteral("Vous pouvez fermer. Le transfert continue."));
    EXPECT_EQ(french.previousTitle, QStringLiteral("Étapes précédentes"));
}

// Checks the details a result reading shows for each kind of result and when each optional line
// appears.
TEST(NativeMoveProgressReading, AResultShowsItsDetailsInOrder) {
    // Takes the result by value, edits the copy and returns it, so one base result can feed
    // several rows.
    auto with = [](AccountsMoveResult made, const std::function<void(AccountsMoveResult&)>& edit) {
        edit(made);
        return made;
    };
    StoreRig rig;
    // A hand-off to "studio" with no started flag, which reads as a failed hand-off.
    const auto handedAbsent = test::result("handed", "studio");

    // A failed hand-off: its title and symbol, the destination, and the fleet button only when the page offers it.
    for (const bool fleet : {false, true}) {
        page(rig, "en", fleet);
        const auto reading = NativeMoveProgressReading::of(*staged(test::ended(handedAbsent)), *rig.store);
        EXPECT_EQ(reading.body, Body::result);
        EXPECT_EQ(reading.title, QStringLiteral("Handoff incomplete"));
        EXPECT_EQ(reading.symbol, QStringLiteral("checkmark.circle"));
        EXPECT_EQ(reading.destination, QString("Destination: studio"));
        EXPECT_EQ(reading.viewConversations, fleet ? std::optional<QString>("View conversations") : std::nullopt);
    }
    page(rig, "fr", true);
    auto reading = NativeMoveProgressReading::of(*staged(test::ended(handedAbsent)), *rig.store);
    // An ordinary space before the French colon.
    EXPECT_EQ(reading.destination, QString("Destination : studio"));
    EXPECT_EQ(reading.viewConversations, QString("Voir les conversations"));

    page(rig, "en", true);
    // With the fleet offered, each row checks only the fields its rule touches.
    const struct {
        const char* name;
        AccountsMoveResult result;
        std::function<void(const NativeMoveProgressReading&)> check;
    } cases[] = {
        {"a move that came through has no destination line", test::result("moved", "studio"),
         [](const auto& r) {
             // Moved has come through, so neither the destination line, the fleet button nor the
             // ordered note appears even though the fleet is on.
             EXPECT_FALSE(r.destination);
             EXPECT_FALSE(r.viewConversations);
             EXPECT_FALSE(r.orderedNote);
         }},
        {"ordered", test::result("ordered"),
         [](const auto& r) {
             EXPECT_EQ(r.orderedNote, QString("The terminal still needs to apply the request."));
             EXPECT_EQ(r.symbol, QStringLiteral("clock"));
         }},
        {"detail wins over the start error",
         with(test::result("handed"),
              [](auto& m) {
                  // With both set, `detail` is shown as the problem and the start error is
                  // dropped.
                  m.detail = QStringLiteral("The shell closed");
                  m.startError = QStringLiteral("exit 1");
              }),
         [](const auto& r) { EXPECT_EQ(r.problem, QString("The shell closed")); }},
        {"the start error alone",
         with(test::result("handed"), [](auto& m) { m.startError = QStringLiteral("exit 1"); }),
         [](const auto& r) { EXPECT_EQ(r.problem, QString("exit 1")); }},
        {"settled and unsettled absent: no warning", test::result("moved"),
         [](const auto& r) { EXPECT_FALSE(r.warning); }},
        {"settled true: no warning", with(test::result("moved"), [](auto& m) { m.settled = true; }),
         [](const auto& r) { EXPECT_FALSE(r.warning); }},
        {"settled false: the warning", with(test::result("moved"), [](auto& m) { m.settled = false; }),
         [](const auto& r) { EXPECT_EQ(r.warning, QString("A previous move still needs to be checked.")); }},
        {"unsettled true: the warning",
         with(test::result("moved"),
              [](auto& m) {
                  m.settled = true;
                  m.unsettled = true;
              }),
         [](const auto& r) { EXPECT_TRUE(r.warning); }},
        {"cwd and next",
         with(test::result("ordered"),
              [](auto& m) {
                  // The cwd and next command pass through unchanged, with shell characters like
                  // `<&>` kept, and the copy button gets its label.
                  m.cwd = QStringLiteral("/home/ana/src/atlas");
                  m.next = QStringLiteral("ombrix resume codex 42 <&>");
              }),
         [](const auto& r) {
             EXPECT_EQ(r.cwd, QString("/home/ana/src/atlas"));
             EXPECT_EQ(r.copyCommand, QString("Copy command"));
             EXPECT_EQ(r.next, QString("ombrix resume codex 42 <&>"));
         }},
    };
    // Each result is wrapped as an ended state before the reading is taken.
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        row.check(NativeMoveProgressReading::of(*staged(test::ended(row.result)), *rig.store));
    }

    // Engine texts are masked while addresses are hidden; the copied command never is.
    page(rig, "en", true, true);
    // A stopped move whose machine, detail, next command and status error all carry the address,
    // read with addresses hidden.
    const auto hiddenReading = NativeMoveProgressReading::of(
        *staged(test::ended(with(test::result("stopped", "ana@studio.example"),
                                 [](auto& m) {
                                     m.detail = QStringLiteral("ana@studio.example went away");
                                     m.next = QStringLiteral("ombrix resume --as ana@studio.example");
                                 })),
                QString("ana@studio.example: gone")),
        *rig.store);
    // The optionals are dereferenced directly, so this case also requires the destination, problem
    // and error to be present.
    for (const auto& text :
         {hiddenReading.title, *hiddenReading.destination, *hiddenReading.problem, *hiddenReading.error})
        EXPECT_FALSE(text.contains(QStringLiteral("ana@studio.example"))) << text.toStdString();
    // The next command is the exact line a person copies, so it keeps the address.
    EXPECT_EQ(hiddenReading.next, QString("ombrix resume --as ana@studio.example"));
}

// Checks the one-line return row for each stage of a move, and that a reviewed move gets no row.
TEST(NativeMoveReturnReading, RowsReadTheMoveAtAGlance) {
    StoreRig rig;
    page(rig, "en");
    AccountsMoveState errorPhase;
    errorPhase.phase = "error";
    const struct {
        const char* name;
        std::shared_ptr<NativeMoveOperation> operation;
        bool spinner;
        const char* symbol;
        const char* action;
    } cases[] = {
        {"just started", staged(std::nullopt), true, "", "View progress"},
        {"running with a missed status", staged(test::running(), QString("Move status unavailable")), true, "",
         "View progress"},
        {"refused", staged(std::nullopt, QString("Move refused")), false, "arrow.right.circle", "View result"},
        {"error phase", staged(errorPhase), false, "exclamationmark.circle", "View result"},
        {"stopped", staged(test::ended(test::result("stopped"))), false, "exclamationmark.circle", "View result"},
        {"a failed hand-off", staged(test::ended(test::result("handed"))), false, "arrow.right.circle", "View result"},
        {"moved", staged(test::ended(test::result("moved"))), false, "arrow.right.circle", "View result"},
        {"lost", staged(test::running(), QString("Move status unavailable"), true), false, "exclamationmark.circle",
         "View result"},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        const auto reading = NativeMoveReturnReading::of(*row.operation, *rig.store);
        // Every unreviewed operation must give a row, so the field checks below are never skipped.
        ASSERT_TRUE(reading);
        EXPECT_EQ(reading->spinner, row.spinner);
        EXPECT_EQ(reading->symbol, QString::fromUtf8(row.symbol));
        EXPECT_EQ(reading->action, QString::fromUtf8(row.action));
        // The row title is "Move: " followed by the request's title, the same for every case
        // because all share one request.
        EXPECT_EQ(reading->title, QStringLiteral("Move: Fix the flaky parser"));
    }
    page(rig, "fr");
    // In French a running move's action is "Suivre" and a finished one's is "Voir le résultat".
    EXPECT_EQ(NativeMoveReturnReading::of(*staged(std::nullopt), *rig.store)->action, QStringLiteral("Suivre"));
    const auto ended = NativeMoveReturnReading::of(*staged(test::ended(test::result("moved"))), *rig.store);
    EXPECT_EQ(ended->action, QStringLiteral("Voir le résultat"));
    EXPECT_EQ(ended->title, QStringLiteral("Transfert de Fix the flaky parser"));
    auto reviewed = staged(test::ended(test::result("moved")));
    // Once marked reviewed, the operation gives no row at all.
    reviewed->setReviewed(true);
    EXPECT_FALSE(NativeMoveReturnReading::of(*reviewed, *rig.store));
}

} // namespace
} // namespace ombrix
