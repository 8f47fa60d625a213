/*
 * Builds and reads the flat object of strings of a move request. query() is the one place that
 * lays out the pairs: toJson copies them into a JSON object and encode prints that, so the query
 * items and the body always match. fromJson accepts any object of strings, then requires kind and
 * sid and exactly one of to and from; decode adds the parse step before it. Every failure goes
 * through fail, which fills the caller's ReadError only when one was given.
 */
#include "accounts/records/AccountsMoveAsk.h"

#include <nlohmann/json.hpp>

namespace ombrix {

namespace {

// The wire keys, shared by query and fromJson so that both sides name them alike.
const auto kKind = QStringLiteral("kind");
const auto kSid = QStringLiteral("sid");
const auto kTo = QStringLiteral("to");
const auto kFrom = QStringLiteral("from");
const auto kCli = QStringLiteral("cli");

std::optional<AccountsMoveAsk> fail(AccountsMoveAsk::ReadError* error, AccountsMoveAsk::ReadError::Kind kind,
                                    QString message) {
    if (error) {
        error->kind = kind;
        error->message = std::move(message);
        // None of these failures reports a reading position.
        error->where.clear();
    }
    return std::nullopt;
}

bool sameOptionalText(const std::optional<QString>& a, const std::optional<QString>& b) {
    if (a.has_value() != b.has_value())
        return false;
    // Both absent is equal; both present compares the texts by the codec's rule.
    return !a || codec::sameText(*a, *b);
}

} // namespace

const QString& AccountsMoveAsk::kind() const {
    // Both alternatives carry kind and sid, so one generic lambda serves either.
    return std::visit([](const auto& ask) -> const QString& { return ask.kind; }, m_ask);
}

const QString& AccountsMoveAsk::sid() const {
    return std::visit([](const auto& ask) -> const QString& { return ask.sid; }, m_ask);
}

QMap<QString, QString> AccountsMoveAsk::query() const {
    QMap<QString, QString> pairs;
    if (const auto* ask = to()) {
        pairs.insert(kKind, ask->kind);
        pairs.insert(kSid, ask->sid);
        pairs.insert(kTo, ask->to);
        if (ask->cli)
            pairs.insert(kCli, *ask->cli);
    } else if (const auto* ask = from()) {
        pairs.insert(kKind, ask->kind);
        pairs.insert(kSid, ask->sid);
        // A From ask never carries cli.
        pairs.insert(kFrom, ask->from);
    }
    return pairs;
}

codec::Json AccountsMoveAsk::toJson() const {
    codec::Json object = codec::Json::object();
    const auto pairs = query();
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        object[codec::utf8Of(it.key())] = codec::utf8Of(it.value());
    return object;
}

std::string AccountsMoveAsk::encode() const { return codec::dump(toJson()); }

std::optional<AccountsMoveAsk> AccountsMoveAsk::fromJson(const codec::Json& json, ReadError* error) {
    using Kind = ReadError::Kind;
    if (!json.is_object())
        return fail(error, Kind::TypeMismatch, QStringLiteral("Expected an object of strings"));
    QMap<QString, QString> members;
    // A member that is not a string fails the whole object, even under an unknown key; keys other
    // than the five are otherwise ignored.
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_string())
            return fail(error, Kind::TypeMismatch, QStringLiteral("Expected an object of strings"));
        members.insert(codec::textFrom(it.key()), codec::textFrom(it.value().get_ref<const std::string&>()));
    }
    // The kind and sid check comes first: an object without "sid" fails so even when it has both "to" and "from".
    if (!members.contains(kKind) || !members.contains(kSid))
        return fail(error, Kind::CorruptData, QStringLiteral("Move requires kind and sid"));
    const bool hasTo = members.contains(kTo);
    const bool hasFrom = members.contains(kFrom);
    // Both present or both absent fails: {kind, sid, to, from} and {kind, sid} are each corrupt.
    if (hasTo == hasFrom)
        return fail(error, Kind::CorruptData, QStringLiteral("Move requires to or from"));
    if (hasTo) {
        std::optional<QString> cli;
        // A present cli key keeps even an empty string, matching what query sends.
        if (members.contains(kCli))
            cli = members.value(kCli);
        return AccountsMoveAsk(To{members.value(kKind), members.value(kSid), members.value(kTo), cli});
    }
    // A cli member beside from is dropped.
    return AccountsMoveAsk(From{members.value(kKind), members.value(kSid), members.value(kFrom)});
}

std::optional<AccountsMoveAsk> AccountsMoveAsk::decode(std::string_view text, ReadError* error) {
    const auto json = codec::parseDocument(text);
    // Only a parse failure is NotJson; a parsed value goes on to fromJson's own checks.
    if (!json)
        return fail(error, ReadError::Kind::NotJson, QStringLiteral("Not a JSON document"));
    return fromJson(*json, error);
}

bool operator==(const AccountsMoveAsk& a, const AccountsMoveAsk& b) {
    // A To equals only a To: a From on the other side makes y null.
    if (const auto* x = a.to()) {
        const auto* y = b.to();
        return y && codec::sameText(x->kind, y->kind) && codec::sameText(x->sid, y->sid) &&
               codec::sameText(x->to, y->to) && sameOptionalText(x->cli, y->cli);
    }
    // Here a is a From, so b must be a From too; a To on the other side makes y null.
    const auto* x = a.from();
    const auto* y = b.from();
    return x && y && codec::sameText(x->kind, y->kind) && codec::sameText(x->sid, y->sid) &&
           codec::sameText(x->from, y->from);
}

} // namespace ombrix
