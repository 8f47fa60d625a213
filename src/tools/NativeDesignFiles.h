#pragma once

#include "accounts/records/AccountsPageState.h"
#include "tools/NativeMachine.h"
#include "watch/AgentsFrame.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace ombrix {

// The fixture files of the screenshot tool: the state file, and beside it the optional "variants.json" (page states
// by name), "agents.json" (an agents report) and "machine.json" (NativeMachine). An absent optional file is no
// error; a present one that does not read stops the run. Each reader throws NativeFlowError naming the file.
struct NativeDesignFiles {
    static inline const QString kVariants = QStringLiteral("variants.json");
    static inline const QString kAgents = QStringLiteral("agents.json");
    static inline const QString kMachine = QStringLiteral("machine.json");

    // Variants in ascending byte order of their names.
    QList<std::pair<QString, AccountsPageState>> variants;
    std::optional<AgentsFrame> agents;
    std::optional<NativeMachine> machine;

    static AccountsPageState readState(const QString& path);
    // The optional files in the folder of the state file at `stateFile`, in the order variants, agents, machine.
    static NativeDesignFiles readBeside(const QString& stateFile);

    // Variant names become file names in the output folder: a name that is empty, "." or "..", or holds "/" or NUL
    // could leave it or name no file. Throws NativeFlowError naming the first such name.
    static void checkNames(const QList<std::pair<QString, AccountsPageState>>& variants);
};

} // namespace ombrix
