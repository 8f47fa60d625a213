#pragma once

#include "accounts/records/AccountsLinkState.h"
#include "accounts/records/AccountsMovePlanView.h"
#include "accounts/records/AccountsMoveState.h"
#include "accounts/records/AccountsPageState.h"
#include "accounts/records/LoginPhase.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <utility>

namespace ombrix {

// The sample data of the screenshot tool, built once per run from the page state of the state file: what the
// simulated accounts service answers, by path, and the states of the screens that show a sign-in, a computer link
// or a move, each under the name of the image it becomes. Every sample is written as JSON and read back through
// the records' codec, so it is exactly what a reply with that body would give. Times count from `now`, taken once.
// The sample texts are the engine's own, in French, whatever the page's locale.
struct NativeDesignData {
    static constexpr double kLater = 600'000;        // a sign-in code and a link offer stay valid this long
    static constexpr double kFailedAgo = 7'200'000;  // the failed account was last read this long ago
    static constexpr double kFailureSeen = 60'000;   // its failure was last seen this long ago
    static constexpr double kFailureSince = 600'000; // and began this long ago

    QMap<QString, QByteArray> replies;
    QList<std::pair<QString, LoginPhase>> logins;
    QList<std::pair<QString, AccountsLinkState>> links;
    AccountsMovePlanView plan;
    QList<std::pair<QString, AccountsMoveState>> moves;

    // `now` in epoch milliseconds. Throws NativeFlowError when a sample does not read as its record.
    static NativeDesignData build(const AccountsPageState& state, double now);
    static NativeDesignData build(const AccountsPageState& state);

    // The page state in which the first row with `id` was last read two hours ago and its reading failed; the same
    // state when no row has it. Throws NativeFlowError when the result does not read as a page state.
    static AccountsPageState failedReading(const AccountsPageState& state, const QString& id, double now);
    static AccountsPageState failedReading(const AccountsPageState& state, const QString& id);

    // The plan of a move that the other computer refused. Throws NativeFlowError when it does not read.
    static AccountsMovePlanView refusedPlan();

    // The current time in epoch milliseconds.
    static double currentTime();
};

} // namespace ombrix
