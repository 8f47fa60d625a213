#pragma once

#include "design/Toast.h"
#include "watch/WaitingFrame.h"

#include <QString>
#include <QStringList>

namespace ombrix {

// Every text shown about a session that waits on the user, in French or English: its title, its reason, the status
// line of the tower menu's waiting rows, the status item's tooltip lines and the two toasts (a session starts to
// wait, a session is overdue). Times are epoch milliseconds. Main thread only: the number formatters are shared.
class WaitingWords {
public:
    // Free text cut at a word boundary to at most `limit` user-visible characters, then "…".
    static QString clipped(const QString& text, int limit = 28);
    // The label, then the place when there is one.
    static QString title(const WaitingSession& session);
    // Why the session waits, as a short sentence.
    static QString reason(const WaitingSession& session, bool french);
    // The status line of a waiting row: the agent's own words or the reason, with how long it has waited.
    static QString line(const WaitingSession& session, double now, bool french);
    // One line per session of the frame, asking or not.
    static QStringList tooltip(const WaitingFrame& frame, bool french);
    // The toast of a session that has just started waiting; `more` other sessions started with it.
    static Toast::Style toast(const WaitingSession& session, qint64 more, bool french, const QString& locale);
    // The reminder of an overdue session, with its "Open" action; `more` other sessions are pending.
    static Toast::Style overdue(const WaitingSession& session, qint64 more, double now, bool french,
                                const QString& locale);

    // A toast title: the text upper-cased with the casing rules of the locale identifier.
    static QString upper(const QString& text, const QString& locale);
};

} // namespace ombrix
