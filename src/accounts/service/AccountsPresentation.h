#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/records/AccountsWording.h"
#include "accounts/service/AccountsGesture.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// What every accounts view reads of the page state: the language, the e-mail masking, the accounts and kinds in
// display order, names, the suggested move per kind and an account's reading caption. Nothing is kept: each answer
// is computed from the page state of the moment, which the store lends for the length of the call. Without a page
// state the answers are the neutral ones (the system locale's language, no masking, empty lists, nothing found).
class AccountsPresentation {
public:
    explicit AccountsPresentation(const std::optional<AccountsPageState>& state,
                                  QString systemLocale = systemLocaleIdentifier());
    // It reads the state it is lent; a temporary would be gone before the first answer.
    AccountsPresentation(std::optional<AccountsPageState>&&, QString = {}) = delete;

    // The system locale's identifier, such as "fr_FR" or "en_US".
    static QString systemLocaleIdentifier();

    // Language.
    bool french() const;
    QString text(const QString& frenchText, const QString& englishText) const {
        return french() ? frenchText : englishText;
    }
    // The page's locale unchanged, else the system's: the one handed to the formatting.
    QString locale() const;

    // E-mail masking while the user hides addresses.
    bool hidden() const;
    QString display(const QString& text) const;
    // Every e-mail address in `text` masked: up to two leading characters of the local part kept, then
    // "••••@••••." and the domain's last label.
    static QString maskAddresses(const QString& text);

    // Accounts.
    QList<AccountView> rows() const;
    QList<QString> kinds() const;
    QList<AccountView> rows(const QString& kind) const;
    QList<AccountDemandSessionView> demand(const QString& kind) const;
    std::optional<AccountView> account(const QString& id) const;

    // Names.
    QString name(const AccountView& account) const;
    static QString provider(const QString& kind);
    QString project(const QString& path) const;

    // The language, masking and locale formatting handed to the records' own wording; `now` (epoch ms) is the
    // moment relative times are told from.
    AccountsWording wording(double now) const;

    // Suggested moves: the advice for a kind, only while it can still be carried out.
    std::optional<AccountsGesture> gesture(const QString& kind) const;
    QString title(const AgentAdvice& advice) const;
    // What following the advice gains, while the glance is younger than 30 minutes at `now`.
    std::optional<QString> benefit(const AgentAdvice& advice, double now) const;
    // The account's reading-state caption at `now`.
    QString status(const AccountView& account, double now) const;

private:
    const std::optional<AccountsPageState>& m_state;
    QString m_systemLocale;
};

} // namespace ombrix
