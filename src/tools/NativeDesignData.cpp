/*
 * Builds the screenshot tool's sample data as JSON with nlohmann::json and passes every sample
 * through the records' codec. reading dumps a sample as a reply body and decodes it as its record,
 * throwing NativeFlowError with the sample's name when that fails, so every record here reads as a
 * real reply would. Raw replies are kept as bytes by path, while the login, link, plan and move
 * states are decoded records keyed by image name. failedReading turns a page state into JSON,
 * marks one row as failed, and decodes the result with the same check. All times derive from a
 * single `now` in epoch milliseconds.
 */
#include "tools/NativeDesignData.h"

#include "foundation/NativeFlowError.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

namespace ombrix {

namespace {

using Json = nlohmann::json;

// Samples that name places on the network use reserved names: nothing here may reach anyone.
constexpr char kActivationAddress[] = "https://signin.example.com/device";
constexpr char kSignedInAddress[] = "robin@example.org";

// Writes the sample as a reply body would be written and reads it back as that reply's record.
template <typename T>
T reading(const Json& sample, const char* name) {
    if (auto record = codec::decode<T>(codec::dump(sample)))
        return std::move(*record);
    throw NativeFlowError(QStringLiteral("The design sample %1 does not read as its record").arg(QLatin1String(name)));
}

// Serialises a reply body through the same codec the records use.
QByteArray body(const Json& json) { return QByteArray::fromStdString(codec::dump(json)); }

// A computer seen online at `now`; "here" is added only when true, so the other computer's JSON
// has no such key.
Json computer(const char* name, double now, bool here) {
    Json json = {{"name", name}, {"status", "online"}, {"seenAt", now}};
    if (here)
        json["here"] = true;
    return json;
}

// One fleet session, its kind fixed to "claude", active at `now`; "here" is added only for the
// session on this computer.
Json fleetSession(bool here, const char* machine, const char* sid, const char* title, const char* where,
                  const char* target, const char* state, double now) {
    Json json = {{"machine", machine}, {"kind", "claude"},      {"sid", sid},     {"title", title},
                 {"where", where},     {"lastActivityAt", now}, {"state", state}, {"target", target}};
    if (here)
        json["here"] = true;
    return json;
}

} // namespace

double NativeDesignData::currentTime() { return double(QDateTime::currentMSecsSinceEpoch()); }

// Reads the clock once so every time in the sample counts from the same moment.
NativeDesignData NativeDesignData::build(const AccountsPageState& state) { return build(state, currentTime()); }

NativeDesignData NativeDesignData::build(const AccountsPageState& state, double now) {
    // Expiry for the sign-in code and the link offer: kLater is 600 000 ms, ten minutes after
    // `now`.
    const double later = now + kLater;
    const Json mini = computer("Mac mini", now, false);
    const Json book = computer("MacBook", now, true);

    NativeDesignData data;
    // The page state is written as the service writes it, so the store's reload gives back the same state.
    data.replies.insert(QStringLiteral("/api/accounts"), QByteArray::fromStdString(codec::encode(state)));
    // One reachable computer, with the daemon reported up.
    data.replies.insert(
        QStringLiteral("/api/accounts/computers"),
        body({{"daemon", {{"up", true}}},
              {"computers",
               Json::array(
                   {{{"name", "Mac mini"}, {"machineId", "design-mini"}, {"reaches", true}, {"reached", true}}})}}));
    // This list holds only the other computer, not the one marked here.
    data.replies.insert(QStringLiteral("/api/accounts/machines"),
                        body({{"machines", Json::array({mini})}, {"pulled", true}}));
    // Both computers, this one first, and one session on each: a detached one here and an open one
    // on the other.
    data.replies.insert(
        QStringLiteral("/api/accounts/fleet"),
        body({{"machines", Json::array({book, mini})},
              {"pulled", true},
              {"sessions", Json::array({fleetSession(true, "MacBook", "design-ombrix", "Ombrix", "~/Code/ombrix",
                                                     "claude/design-ombrix", "detached", now),
                                        fleetSession(false, "Mac mini", "design-pelin", "Pélin V2", "~/Code/pelin-mac",
                                                     "mini:claude/design-pelin", "open", now)})}}));
    // Three missing requirements, so the readiness screen has something to list.
    data.replies.insert(
        QStringLiteral("/api/accounts/ready"),
        body({{"missing",
               Json::array({{{"need", "git"}}, {{"need", "account"}, {"kind", "claude"}}, {{"need", "link"}}})}}));

    // One sign-in state per image: waiting, a code with its expiry, done, and an error.
    data.logins = {
        {QStringLiteral("login"), reading<LoginPhase>({{"phase", "waiting"}}, "login")},
        {QStringLiteral("login-code"),
         reading<LoginPhase>({{"phase", "ticket"},
                              {"ticket", {{"code", "QRST-UVWX"}, {"url", kActivationAddress}, {"expiresAt", later}}}},
                             "login-code")},
        {QStringLiteral("login-done"),
         reading<LoginPhase>({{"phase", "done"}, {"who", kSignedInAddress}, {"id", "claude:design"}}, "login-done")},
        {QStringLiteral("login-error"),
         reading<LoginPhase>({{"phase", "error"}, {"text", "Le service n'a pas répondu. Réessayez."}}, "login-error")},
    };

    // Six link states: offering with an expiry, done both ways, linking, expired, an error, and a
    // link done only one way with the refusal text.
    data.links = {
        {QStringLiteral("link"),
         reading<AccountsLinkState>(
             {{"phase", "offering"}, {"link", "ombrix-link://design-example"}, {"expiresAt", later}}, "link")},
        {QStringLiteral("link-done"),
         reading<AccountsLinkState>({{"phase", "done"}, {"name", "Mac mini"}, {"both", true}}, "link-done")},
        {QStringLiteral("link-waiting"), reading<AccountsLinkState>({{"phase", "linking"}}, "link-waiting")},
        {QStringLiteral("link-expired"),
         reading<AccountsLinkState>({{"phase", "stopped"}, {"expired", true}}, "link-expired")},
        {QStringLiteral("link-error"),
         reading<AccountsLinkState>({{"phase", "error"}, {"text", "Le lien n'a pas pu être vérifié."}}, "link-error")},
        {QStringLiteral("link-partial"),
         reading<AccountsLinkState>(
             {{"phase", "done"},
              {"name", "Mac mini"},
              {"both", false},
              {"refused", "L'autre ordinateur peut vous joindre. Le lien retour reste à terminer."}},
             "link-partial")},
    };

    const Json plan = {
        {"session", {{"src", "claude"}, {"sid", "design-session"}}},
        {"from", "MacBook"},
        {"to", {{"machine", "mini"}, {"name", "Mac mini"}, {"account", "Brisa"}, {"chosen", true}}},
        {"cli", "claude"},
        {"mode", 0},
        {"why", "Reprendre sur Mac mini"},
        {"carries", {{"transcriptBytes", 245760}, {"files", 3}, {"companions", Json::array({"Mémoire du projet"})}}},
        {"where", "~/Code/ombrix"},
        {"leaves", Json::array({"Votre projet reste aussi sur cet ordinateur."})},
        {"refusals", Json::array()},
    };
    // The plan is wrapped in an ok reply, as the plan view record expects.
    data.plan = reading<AccountsMovePlanView>({{"ok", true}, {"plan", plan}}, "move-plan");

    // Four move states: running with its steps, done and settled, ordered while the other side is
    // busy, and stopped at the start step.
    data.moves = {
        {QStringLiteral("move-running"),
         reading<AccountsMoveState>(
             {{"phase", "running"}, {"steps", Json::array({"Préparation du projet", "Transfert de la conversation"})}},
             "move-running")},
        {QStringLiteral("move-done"), reading<AccountsMoveState>({{"phase", "done"},
                                                                  {"result",
                                                                   {{"outcome", "moved"},
                                                                    {"machine", "Mac mini"},
                                                                    {"cwd", "~/Code/ombrix"},
                                                                    {"branch", "main"},
                                                                    {"settled", true}}}},
                                                                 "move-done")},
        {QStringLiteral("move-ordered"),
         reading<AccountsMoveState>(
             {{"phase", "done"}, {"result", {{"outcome", "ordered"}, {"machine", "Mac mini"}, {"busy", true}}}},
             "move-ordered")},
        {QStringLiteral("move-partial"),
         reading<AccountsMoveState>(
             {{"phase", "done"},
              {"result",
               {{"outcome", "stopped"},
                {"machine", "Mac mini"},
                {"step", "start"},
                {"detail", "Les fichiers sont arrivés, mais la conversation n'a pas pu démarrer."},
                {"unsettled", true}}}},
             "move-partial")},
    };
    return data;
}

// A refused plan carries ok false, the reason text and a code instead of a plan.
AccountsMovePlanView NativeDesignData::refusedPlan() {
    return reading<AccountsMovePlanView>(
        {{"ok", false}, {"why", "Mac mini ne répond pas. Le travail reste sur cet ordinateur."}, {"code", "offline"}},
        "move-refused");
}

AccountsPageState NativeDesignData::failedReading(const AccountsPageState& state, const QString& id) {
    return failedReading(state, id, currentTime());
}

// Marks only the first row whose "id" is a string equal to `id`; rows without such an id are
// passed over. That row reads as two hours stale, with a failure first seen ten minutes ago and
// last seen one minute ago.
AccountsPageState NativeDesignData::failedReading(const AccountsPageState& state, const QString& id, double now) {
    Json page = codec::toJson(state);
    Json& rows = page["view"]["rows"];
    const std::string wanted = id.toStdString();
    for (Json& row : rows) {
        const auto at = row.find("id");
        if (at == row.end() || !at->is_string() || at->get<std::string>() != wanted)
            continue;
        row["stale"] = true;
        row["readAt"] = now - kFailedAgo;
        // ageMs is stored as a whole number of milliseconds.
        row["ageMs"] = qint64(kFailedAgo);
        row["failure"] = {
            {"at", now - kFailureSeen}, {"since", now - kFailureSince}, {"message", "Le service n'a pas répondu."}};
        break;
    }
    // The edited page is read back through the codec, so a result the page state record rejects
    // throws here.
    return reading<AccountsPageState>(page, "account-error");
}

} // namespace ombrix
