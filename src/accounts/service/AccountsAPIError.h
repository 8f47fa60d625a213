#pragma once

#include <QString>

#include <utility>
#include <variant>

namespace ombrix {

// Why a call of the accounts service failed. Each case has one fixed English text: the client has no French texts.
class AccountsAPIError {
public:
    enum class Kind {
        Transport,
        Refused,
        InvalidReadyURL,
        InvalidTimeout,
        InvalidRequest,
        InvalidResponse,
        InvalidPayload
    };

    // Codes of failed exchanges, after the URL error codes that the rest of the system knows.
    static constexpr qint64 kTimedOutCode = -1001;
    static constexpr qint64 kUnknownCode = -1;

    static AccountsAPIError transport(qint64 code) { return AccountsAPIError(Kind::Transport, code, {}); }
    static AccountsAPIError refused(qint64 status, QString message) {
        return AccountsAPIError(Kind::Refused, status, std::move(message));
    }
    static AccountsAPIError invalidReadyURL() { return AccountsAPIError(Kind::InvalidReadyURL); }
    static AccountsAPIError invalidTimeout() { return AccountsAPIError(Kind::InvalidTimeout); }
    static AccountsAPIError invalidRequest() { return AccountsAPIError(Kind::InvalidRequest); }
    static AccountsAPIError invalidResponse() { return AccountsAPIError(Kind::InvalidResponse); }
    static AccountsAPIError invalidPayload() { return AccountsAPIError(Kind::InvalidPayload); }

    Kind kind() const { return m_kind; }
    // The exchange's code for `Transport`, the HTTP status for `Refused`, 0 otherwise.
    qint64 code() const { return m_number; }
    qint64 status() const { return m_number; }
    // The refusal's text for `Refused`, empty otherwise.
    const QString& message() const { return m_message; }

    QString errorDescription() const;
    QString localizedDescription() const { return errorDescription(); }

    friend bool operator==(const AccountsAPIError& a, const AccountsAPIError& b) {
        return a.m_kind == b.m_kind && a.m_number == b.m_number && a.m_message == b.m_message;
    }

private:
    explicit AccountsAPIError(Kind kind, qint64 number = 0, QString message = {})
        : m_kind(kind), m_number(number), m_message(std::move(message)) {}

    Kind m_kind;
    qint64 m_number;
    QString m_message;
};

// A call whose awaiting side cancelled it. It is deliberately not an AccountsAPIError, so callers can tell a
// cancelled call from a failed one by its type.
struct AccountsCancellation {
    QString localizedDescription() const;
    friend bool operator==(const AccountsCancellation&, const AccountsCancellation&) = default;
};

// The outcome of one call: the reply, or why there is none.
template <typename T>
class AccountsResult {
public:
    AccountsResult(T value) : m_outcome(std::in_place_index<0>, std::move(value)) {}
    AccountsResult(AccountsAPIError error) : m_outcome(std::in_place_index<1>, std::move(error)) {}
    AccountsResult(AccountsCancellation cancellation) : m_outcome(std::in_place_index<2>, cancellation) {}

    bool ok() const { return m_outcome.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_outcome); }
    T& value() & { return std::get<0>(m_outcome); }
    T&& value() && { return std::get<0>(std::move(m_outcome)); }

    const AccountsAPIError* error() const { return std::get_if<1>(&m_outcome); }
    bool isCancelled() const { return m_outcome.index() == 2; }

    // The text a notice shows for a failure; empty for a reply.
    QString localizedDescription() const {
        if (const auto* failure = error())
            return failure->localizedDescription();
        if (isCancelled())
            return AccountsCancellation().localizedDescription();
        return {};
    }

private:
    std::variant<T, AccountsAPIError, AccountsCancellation> m_outcome;
};

} // namespace ombrix
