/*
 * Turns each failure of the accounts client into the fixed English text a notice shows. Only
 * Transport and Refused put their number into the text.
 */
#include "accounts/service/AccountsAPIError.h"

namespace ombrix {

QString AccountsAPIError::errorDescription() const {
    switch (m_kind) {
    case Kind::Transport:
        // A timed-out exchange has its own text; any other code is shown, e.g. -1004 gives
        // "(network code -1004)".
        if (m_number == kTimedOutCode)
            return QStringLiteral("The accounts service request timed out.");
        return QStringLiteral("The accounts service is unreachable (network code %1).").arg(m_number);
    // For example, the message "Unknown account" with status 404 reads "Unknown account (404)".
    case Kind::Refused:
        // Concatenated, not formatted: the service's text may itself hold "%1".
        return m_message + QStringLiteral(" (") + QString::number(m_number) + QLatin1Char(')');
    case Kind::InvalidReadyURL:
        return QStringLiteral("The accounts service supplied an invalid ready address.");
    case Kind::InvalidTimeout:
        return QStringLiteral("The accounts request timeout must be between 0 and 120 seconds.");
    case Kind::InvalidRequest:
        return QStringLiteral("Invalid accounts request.");
    case Kind::InvalidResponse:
        return QStringLiteral("The accounts service returned an invalid HTTP response.");
    case Kind::InvalidPayload:
        return QStringLiteral("The accounts service returned an unreadable response.");
    }
    // Reached only when the kind holds a value outside the enum; the text is then empty.
    return {};
}

QString AccountsCancellation::localizedDescription() const {
    return QStringLiteral("The accounts request was cancelled.");
}

} // namespace ombrix
