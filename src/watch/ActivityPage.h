#pragma once

#include "design/MenuRowContent.h"
#include "watch/AgentsFrame.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

class AccountsStore;

// The activity window's content reduced to final texts, flags and lists, in the user's language: the view only lays
// it out. Lists keep the engine's order and grouping; nothing is sorted or regrouped here.
struct ActivityPage {
    // One group of a session's child processes.
    struct Means {
        QString title;
        QString bytes;
        bool detached = false;
        QList<QString> ports;
        friend bool operator==(const Means&, const Means&) = default;
    };

    struct Session {
        qint32 pid = 0; // opens the session's terminal
        QString title;
        QString line; // state and account; may be empty
        QString bytes;
        QString cpu;
        bool nested = false; // runs under another session
        QList<Means> means;
        friend bool operator==(const Session&, const Session&) = default;
    };

    struct Project {
        QString title;
        std::optional<QString> path; // the project's folder
        QString count;
        QString bytes;
        QString cpu;
        QList<Session> sessions;
        friend bool operator==(const Project&, const Project&) = default;
    };

    // One group of processes that an ended session left running.
    struct Leftover {
        QString title;
        QString bytes;
        QList<QString> ports;
        std::optional<QString> session; // the ended session it came from
        friend bool operator==(const Leftover&, const Leftover&) = default;
    };

    std::optional<QString> memory;
    std::optional<MenuRowContent::Gauge> share;
    std::optional<QString> count;
    // Stands in for the lists: waiting for the first reading, a failed reading, or no agent running.
    std::optional<QString> note;
    QList<Project> projects;
    QString leftovers; // the leftovers heading; empty until computed
    std::optional<QString> leftoversLine;
    QList<Leftover> items;
    std::optional<QString> kept;    // what the clean-up never stops
    std::optional<QString> goodbye; // the last clean-up's result; present but empty when it did nothing
    std::optional<QString> read;    // when the reading was taken, marked when it is old
    std::optional<QString> stop;    // the stop button's label; present exactly when there are items to stop

    bool canStop() const { return stop.has_value(); }

    // The page of `frame` (or of no frame yet) in the store's language, locale and address masking, at `now`
    // (epoch milliseconds). Main thread only.
    static ActivityPage of(const std::optional<AgentsFrame>& frame, const AccountsStore& store, double now);

    friend bool operator==(const ActivityPage&, const ActivityPage&) = default;
};

} // namespace ombrix
