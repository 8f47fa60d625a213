#pragma once

#include <QString>
#include <QUuid>

namespace ombrix {

// A short message to the user. Every notice is a new one, even with the same text: notices are told apart by `id`
// alone, so the type has no equality.
struct AccountsNotice {
    QUuid id;
    QString text;
    bool error = false; // an error notice stays until it is replaced or dismissed

    AccountsNotice(QString text, bool error) : id(QUuid::createUuid()), text(std::move(text)), error(error) {}
};

} // namespace ombrix
