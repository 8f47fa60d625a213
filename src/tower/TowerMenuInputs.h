#pragma once

#include "accounts/service/AccountsStore.h" // the page it holds
#include "design/MenuRowContent.h"
#include "design/Pixels.h"
#include "tower/UpdateRowState.h"
#include "watch/AgentsFrame.h"
#include "watch/ServiceFrame.h"
#include "watch/WaitingFrame.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace ombrix {

// What a build of the tower menu is made of, compared by value: two builds made of equal inputs make the same
// entries. An engine reading carries its moment and moments counted from it (a wall four hours ahead): the frames
// enter as the menu words them at the moment of the build, so that a reading that moves nothing the menu says
// compares equal, and a text that the passing time changes (a wait's minutes, a reading growing old) compares
// unequal once it changes. The page's own times are not worded here: the build tells when they next change.
struct TowerMenuInputs {
    // The top line, and each agent kind's row, from the tower frame and the others.
    Pixels::Sprite lineSprite;
    QString line;
    QList<MenuRowContent> kinds;
    // The waiting sessions, and how each one's wait reads now.
    QList<WaitingSession> waiting;
    QStringList waitingLines;
    // The running sessions: the agents frame without its moment, and the line an older reading adds.
    std::optional<AgentsFrame> agents;
    std::optional<QString> olderAgents;
    std::optional<ServiceFrame> service;

    // The page, equal to another while the store announced no change of it in between, or when it holds the same.
    struct Page {
        quint64 changes = 0; // how many changes the store had announced
        std::optional<AccountsPageState> state;
        friend bool operator==(const Page& a, const Page& b) { return a.changes == b.changes || a.state == b.state; }
    };

    // The store.
    bool store = false;
    Page page;
    std::optional<QUuid> notice;
    bool noticeError = false;
    bool busy = false;
    bool loading = false;
    bool engineStopped = false;

    // The automatic-updates switch and the update row (the bundle's version without an update controller).
    std::optional<bool> autoUpdates;
    std::optional<UpdateRowState> update;
    std::optional<QString> version;

    // The day and the zone the page's times are worded in.
    QDate day;
    quint64 zone = 0;

    friend bool operator==(const TowerMenuInputs&, const TowerMenuInputs&) = default;
};

} // namespace ombrix
