/*
 * Turns an agents frame into the activity page's finished texts. ActivityPage::of makes a one-shot
 * PageBuilder that captures the store's language flag, its locale and the current time. build then
 * walks the frame. A missing or unread frame yields only a note. Otherwise it fills in the memory
 * gauge, the counts, the reading time, the projects with their sessions and child-process groups,
 * the leftovers with the stop label, the kept processes and the last clean-up's result. Words go
 * through the store's language choice; sizes and processor use go through AgentsWords.
 */
#include "watch/ActivityPage.h"

#include "accounts/service/AccountsStore.h"
#include "design/NativeFormat.h"
#include "foundation/NumberConversion.h"
#include "watch/AgentsWords.h"

#include <QDateTime>

namespace ombrix {

namespace {

const QString kActivitySeparator = QStringLiteral(" · ");

// A group's name, with its number of processes from two on.
QString grouped(const QString& means, qint64 processes) {
    // A count of one, or any count below two, shows the bare name; three processes of "node" give
    // "node ×3".
    if (processes < 2)
        return means;
    return means + QStringLiteral(" ×") + QString::number(processes);
}

QList<QString> portTexts(const QList<qint64>& ports) {
    QList<QString> texts;
    texts.reserve(ports.size());
    // Each port becomes a colon plus its number, so 8080 gives ":8080", in the engine's order.
    for (const qint64 port : ports)
        texts.append(QLatin1Char(':') + QString::number(port));
    return texts;
}

// Builds one page; holds what every step reads.
class PageBuilder {
public:
    PageBuilder(const AccountsStore& store, double now)
        : m_store(store), m_french(store.french()), m_locale(store.locale()), m_now(now) {}

    ActivityPage build(const std::optional<AgentsFrame>& frame) const {
        ActivityPage page;
        // Before any reading has arrived, the page carries only this note; every other field stays
        // empty, so canStop is false.
        if (!frame) {
            page.note = say("Lecture des sessions…", "Reading sessions…");
            return page;
        }
        // A failed reading likewise leaves only a note, with no counts, projects or leftovers.
        if (!frame->read) {
            page.note = say("Lecture des processus impossible", "Could not read this computer’s processes");
            return page;
        }
        page.share = AgentsWords::share(*frame);
        // The memory text appears only together with the gauge, which share() withholds when the
        // machine size is unknown or no session runs.
        if (page.share)
            page.memory = AgentsWords::memory(*frame, m_french, m_locale);
        // Sessions are counted from the frame's total and projects from the list itself. The two
        // counts are joined by the separator, and "session" is spelled the same in both languages,
        // so it skips say.
        page.count = NativeFormat::count(frame->total.sessions, QStringLiteral("session"), QStringLiteral("sessions")) +
                     kActivitySeparator +
                     NativeFormat::count(frame->projects.size(), say("projet", "project"), say("projets", "projects"));
        page.read = readText(frame->at);

        // The note stands in for the list only when the list is empty; the loop below then adds
        // nothing.
        if (frame->projects.isEmpty())
            page.note = say("Aucun agent ne tourne", "No agent running");
        page.projects.reserve(frame->projects.size());
        for (const AgentProject& project : frame->projects)
            page.projects.append(projectOf(project));

        const AgentsWords::Heading heading = AgentsWords::leftovers(frame->leftovers, m_french, m_locale);
        page.leftovers = heading.title;
        page.leftoversLine = heading.subtitle;
        const AgentsFrame::Leftovers& leftovers = frame->leftovers;
        if (!leftovers.items.isEmpty()) {
            page.items.reserve(leftovers.items.size());
            for (const AgentsFrame::Leftovers::Item& item : leftovers.items)
                page.items.append(leftoverOf(item));
            // The button follows the items, not the count: the engine decides what it stops.
            page.stop = say("Merci, au revoir", "Thanks, Goodbye") + QStringLiteral(" (") +
                        NativeFormat::count(leftovers.processes, say("reste", "leftover"), say("restes", "leftovers")) +
                        QLatin1Char(')');
        }
        // This line does not depend on the items: kept processes are shown whenever there is at
        // least one, even when there is no stop button.
        if (leftovers.kept.processes >= 1)
            page.kept = say("Gardés, jamais arrêtés : ", "Kept, never stopped: ") +
                        NativeFormat::count(leftovers.kept.processes, say("processus", "process"),
                                            say("processus", "processes")) +
                        kActivitySeparator + bytes(leftovers.kept.bytes);
        // A present goodbye always gets a text, which may be empty when the clean-up stopped and
        // refused nothing.
        if (frame->goodbye)
            page.goodbye = AgentsWords::goodbye(*frame->goodbye, m_french, m_locale);
        return page;
    }

private:
    // The literals are UTF-8 because many French ones carry accents and typographic apostrophes.
    QString say(const char* french, const char* english) const {
        return m_store.text(QString::fromUtf8(french), QString::fromUtf8(english));
    }
    QString bytes(double value) const { return AgentsWords::bytes(value, m_french, m_locale); }
    QString cpu(double value) const { return AgentsWords::cpu(value, m_locale); }

    QString readText(double at) const {
        // Exactly at the limit the reading is still fresh.
        const bool older = m_now - at > AgentsFrame::freshMs;
        // With freshMs at 300000, a reading taken at now − 300000 still reads "Read …", and one
        // taken at now − 300001 reads "Older reading · …". The time is formatted against the same
        // m_now that is used for this test.
        return (older ? say("Lecture ancienne · ", "Older reading · ") : say("Lu ", "Read ")) +
               NativeFormat::time(at, m_locale, QDateTime::fromMSecsSinceEpoch(saturatedInt64(m_now)));
    }

    ActivityPage::Project projectOf(const AgentProject& project) const {
        ActivityPage::Project shown;
        // A project without a name gets a fixed title from AgentsWords, not its folder; the path
        // stays optional.
        shown.title = AgentsWords::project(project, m_french);
        shown.path = project.cwd;
        // Counts the sessions listed under the project, not a total from the engine.
        shown.count =
            NativeFormat::count(project.sessions.size(), QStringLiteral("session"), QStringLiteral("sessions"));
        shown.bytes = bytes(project.bytes);
        shown.cpu = cpu(project.cpu);
        shown.sessions.reserve(project.sessions.size());
        for (const AgentSession& session : project.sessions)
            shown.sessions.append(sessionOf(session));
        return shown;
    }

    ActivityPage::Session sessionOf(const AgentSession& session) const {
        ActivityPage::Session shown;
        shown.pid = session.pid;
        // Both the title and the line pass through the store's display, so its masking applies to
        // names and accounts.
        shown.title = m_store.display(AgentsWords::session(session));
        QStringList line;
        // A missing or unknown state word adds nothing, so the line is empty for a session with no
        // known state and no name.
        if (const std::optional<QString> state = AgentsWords::state(session.state, m_french))
            line.append(*state);
        // Without a name the account already stands in the title.
        if (session.name && session.account)
            line.append(*session.account);
        shown.line = m_store.display(line.join(kActivitySeparator));
        shown.bytes = bytes(session.bytes);
        shown.cpu = cpu(session.cpu);
        // Only whether a parent session exists matters here; its pid is not shown.
        shown.nested = session.under.has_value();
        shown.means.reserve(session.means.size());
        for (const AgentMeans& means : session.means)
            shown.means.append(
                {grouped(means.means, means.processes), bytes(means.bytes), means.detached, portTexts(means.ports)});
        return shown;
    }

    ActivityPage::Leftover leftoverOf(const AgentsFrame::Leftovers::Item& item) const {
        ActivityPage::Leftover shown;
        shown.title = grouped(item.means, item.processes);
        shown.bytes = bytes(item.bytes);
        shown.ports = portTexts(item.ports);
        // "session " is fixed text, the same in both languages.
        if (item.session)
            shown.session = QStringLiteral("session ") + *item.session;
        return shown;
    }

    const AccountsStore& m_store;
    bool m_french;
    QString m_locale;
    double m_now;
};

} // namespace

ActivityPage ActivityPage::of(const std::optional<AgentsFrame>& frame, const AccountsStore& store, double now) {
    // A fresh builder on each call caches nothing between pages, so a change of language or locale
    // in the store shows on the next read.
    return PageBuilder(store, now).build(frame);
}

} // namespace ombrix
