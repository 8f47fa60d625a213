#pragma once

#include "design/MenuRowContent.h"
#include "watch/AgentsFrame.h"

#include <QString>

#include <optional>

namespace ombrix {

// The short texts about the agents frame, in French or English: memory sizes, processor use, project and session
// titles, session states, the leftovers heading and the result of a clean-up. Main thread only: the session title
// and the clean-up wording use the shared formatters.
class AgentsWords {
public:
    // A heading and the line under it, when there is one.
    struct Heading {
        QString title;
        std::optional<QString> subtitle;
        friend bool operator==(const Heading&, const Heading&) = default;
    };

    // A size in bytes in megabytes, or in gigabytes from 1000 MiB on.
    static QString bytes(double bytes, bool french, const QString& locale);
    // Processor use given in percent, as a whole percentage.
    static QString cpu(double percent, const QString& locale);
    // The share of this computer's memory that the running sessions take, toned by how full it is; nothing when
    // the reading failed, the machine's size is unknown or no session runs.
    static std::optional<MenuRowContent::Gauge> share(const AgentsFrame& frame);
    // What the running sessions take of this computer's memory.
    static QString memory(const AgentsFrame& frame, bool french, const QString& locale);
    static QString project(const AgentProject& project, bool french);
    // The label, then the session's name or else its account; the same in both languages.
    static QString session(const AgentSession& session);
    // What the session is doing, or nothing for a state without words.
    static std::optional<QString> state(const std::optional<QString>& state, bool french);
    static Heading leftovers(const AgentsFrame::Leftovers& leftovers, bool french, const QString& locale);
    // Why a clean-up left a group of processes running.
    static QString refusal(const QString& reason, bool french);
    // The result of a clean-up; empty when it stopped nothing and nothing was refused.
    static QString goodbye(const AgentsFrame::Goodbye& goodbye, bool french, const QString& locale);
};

} // namespace ombrix
