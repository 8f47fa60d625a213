/*
 * Shared fixtures for the activity tests: byte units, a fixed current moment and reading time, a
 * store set to a locale and masking choice, and two frame builders. busyFrame fills every part a
 * page can show. idleFrame starts from it and clears totals, projects, kept processes and the
 * goodbye, so both frames share the same reading time and leftover groups. Tests pass kActivityNow
 * as the page's now, so every age and time text is fixed.
 */
#pragma once

#include "accounts/service/AccountsStoreRig.h"
#include "watch/AgentsFrame.h"

#include <QDateTime>

namespace ombrix::test {

// Kept as double, so products such as 2.5 * kGiB come out as whole byte counts.
inline constexpr double kMiB = 1'048'576;
inline constexpr double kGiB = 1024 * kMiB;
// The moment of the tests, and a reading taken a minute before it.
inline constexpr double kActivityNow = 1'765'700'000'000.0;
// One minute old, well inside the 300'000 ms limit, so busyFrame's page reads "Read …" without an
// age prefix.
inline constexpr double kReadAt = kActivityNow - 60'000;

// A store whose page speaks `locale`, with addresses masked when `hidden`.
struct ActivityStore {
    StoreRig rig;
    explicit ActivityStore(const QString& locale = QStringLiteral("en_US"), bool hidden = false) {
        speak(locale, hidden);
    }
    void speak(const QString& locale, bool hidden = false) {
        // setState replaces the whole page state, so a later speak() without `hidden` turns
        // masking back off.
        rig.store->setState(fixturePage([&](AccountsPageState& page) {
            page.locale = locale;
            page.emailsHidden = hidden;
        }));
    }
    // Const, yet it hands out a mutable store, because only the pointer inside the rig is const.
    AccountsStore& store() const { return *rig.store; }
};

// Every session made here uses 300 MiB, 12.3 cpu and one process. Only pid and label vary, while
// cli is always the same.
inline AgentSession agentSession(qint32 pid, const QString& label) {
    AgentSession session;
    session.pid = pid;
    session.cli = QStringLiteral("claude");
    session.label = label;
    session.bytes = 300 * kMiB;
    session.cpu = 12.3;
    session.processes = 1;
    return session;
}

// A reading with two projects, the second holding a nested session; a detached group with two ports; two leftover
// groups; kept processes; and a clean-up result.
inline AgentsFrame busyFrame() {
    AgentsFrame frame;
    frame.at = kReadAt;
    frame.read = true;
    frame.memory = QStringLiteral("engine text");
    frame.machineBytes = 16 * kGiB;
    // Three sessions and 2.5 GiB, against 16 GiB of machine memory.
    frame.total = {3, 2.5 * kGiB, 41};

    AgentSession first = agentSession(4101, QStringLiteral("claude"));
    first.name = QStringLiteral("fix-tests");
    first.account = QStringLiteral("robin@example.org");
    first.state = QStringLiteral("working");
    first.means = {AgentMeans{QStringLiteral("vite"), true, 3, 180 * kMiB, 4, {5173, 24678}},
                   AgentMeans{QStringLiteral("tsc"), false, 1, 90 * kMiB, 0.4, {}}};
    // This project has both a path and a name, and its first session has a name, an account and a
    // state, so the page shows every session field for it.
    AgentProject lantern{QStringLiteral("/home/robin/lantern"), QStringLiteral("lantern"), 1.2 * kGiB, 30, {first}};

    AgentSession parent = agentSession(4202, QStringLiteral("codex"));
    parent.account = QStringLiteral("work");
    parent.state = QStringLiteral("prompt");
    AgentSession nested = agentSession(4203, QStringLiteral("claude"));
    // Points at the parent's pid, so this session is the nested one the page flags.
    nested.under = 4202;
    nested.state = QStringLiteral("waiting");
    // No path and no name, which the page titles "No folder".
    AgentProject loose{std::nullopt, std::nullopt, 1.3 * kGiB, 11, {parent, nested}};
    frame.projects = {lantern, loose};

    frame.leftovers.processes = 3;
    frame.leftovers.bytes = 200 * kMiB;
    frame.leftovers.cpu = 1;
    frame.leftovers.items = {
        AgentsFrame::Leftovers::Item{QStringLiteral("node"), 2, 150 * kMiB, 1, {3000}, QStringLiteral("abc")},
        AgentsFrame::Leftovers::Item{QStringLiteral("esbuild"), 1, 50 * kMiB, 0, {}, std::nullopt}};
    frame.leftovers.kept = {2, 64 * kMiB};
    // Five seconds before the reading: 3 processes and 300 MiB stopped, and one refusal naming a
    // group and its reason.
    frame.goodbye =
        AgentsFrame::Goodbye{kReadAt - 5000, 3, 300 * kMiB, {{QStringLiteral("node"), QStringLiteral("gone")}}};
    return frame;
}

// No agent running, two leftover groups.
inline AgentsFrame idleFrame() {
    AgentsFrame frame = busyFrame();
    // Leftover processes, bytes and items stay as in busyFrame, so the stop offer survives.
    frame.total = {0, 0, 0};
    frame.projects.clear();
    frame.leftovers.kept = {0, 0};
    frame.goodbye.reset();
    return frame;
}

} // namespace ombrix::test
