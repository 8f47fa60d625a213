/*
 * Reads the process arguments into one mode: each flag is sought as a whole argument, its value is
 * the argument right after its first occurrence, and the first mode whose flags are all present
 * with values wins.
 */
#include "app/CommandLine.h"

namespace ombrix {

namespace {

// The argument after the first occurrence of `flag`, when there is one.
std::optional<QString> valueOf(const QStringList& arguments, const QString& flag) {
    const qsizetype at = arguments.indexOf(flag);
    // A flag that is the last argument counts as absent, so a trailing `--capture-view` falls
    // through to the later modes.
    if (at < 0 || at + 1 >= arguments.size())
        return std::nullopt;
    return arguments.at(at + 1);
}

} // namespace

bool CommandLine::asksVersion(const QStringList& arguments) { return arguments.contains(QStringLiteral("--version")); }

CommandLine::Mode CommandLine::mode(const QStringList& arguments) {
    if (asksVersion(arguments))
        return Version{};
    if (const auto path = valueOf(arguments, QStringLiteral("--capture-view")))
        return Capture{*path};
    const auto stateFile = valueOf(arguments, QStringLiteral("--render-state"));
    const auto output = valueOf(arguments, QStringLiteral("--output"));
    // Screenshots need both flags; either one alone falls through to film or the application.
    if (stateFile && output)
        return Screenshots{*stateFile, *output, valueOf(arguments, QStringLiteral("--appearance"))};
    if (const auto film = valueOf(arguments, QStringLiteral("--film-kit")))
        return Film{*film};
    return Application{};
}

} // namespace ombrix
