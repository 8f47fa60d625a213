#pragma once

#include "foundation/RecordCodec.h"

#include <QMap>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace ombrix {

// A move request: take a conversation to another computer (`To`) or bring it back from one (`From`).
// It travels as one flat object of strings, both as the query of the move plan and as the body of the move, so it
// is coded by its own rules rather than as a record.
class AccountsMoveAsk {
public:
    struct To {
        QString kind;
        QString sid;
        QString to;
        std::optional<QString> cli; // only when another agent kind is to continue the work
    };
    struct From {
        QString kind;
        QString sid;
        QString from;
    };

    // Why an ask could not be read. A value that is not a flat object of strings is a type mismatch; an object
    // that lacks what a move needs is corrupt data, with one of the two fixed messages; text that is not JSON at
    // all is neither.
    struct ReadError {
        enum class Kind { TypeMismatch, CorruptData, NotJson };
        Kind kind = Kind::TypeMismatch;
        QString message;
        std::string where; // the reading position of the value; empty at the top of a document
    };

    AccountsMoveAsk(To ask) : m_ask(std::move(ask)) {}
    AccountsMoveAsk(From ask) : m_ask(std::move(ask)) {}

    const To* to() const { return std::get_if<To>(&m_ask); }
    const From* from() const { return std::get_if<From>(&m_ask); }
    const QString& kind() const;
    const QString& sid() const;

    // The pairs sent as query items and as the body; an absent `cli` leaves its key out, an empty one is kept.
    QMap<QString, QString> query() const;

    codec::Json toJson() const;
    std::string encode() const;
    static std::optional<AccountsMoveAsk> fromJson(const codec::Json& json, ReadError* error = nullptr);
    static std::optional<AccountsMoveAsk> decode(std::string_view text, ReadError* error = nullptr);

    friend bool operator==(const AccountsMoveAsk& a, const AccountsMoveAsk& b);

private:
    std::variant<To, From> m_ask;
};

} // namespace ombrix
