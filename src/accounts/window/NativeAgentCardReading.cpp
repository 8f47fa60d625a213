/*
 * Builds one agent kind's card for the home page from a NativeBalance over the page state. The
 * card holds the symbol and tint for the kind, the count of running sessions, and the headline and
 * detail. When the kind has an offer, it also holds the caption, the coverage and a headroom
 * meter.
 */
#include "accounts/window/NativeAgentCardReading.h"

#include "accounts/records/AccountStatus.h"
#include "accounts/window/NativeBalance.h"
#include "design/NativeFormat.h"

#include <algorithm>

namespace ombrix {

NativeAgentCardReading NativeAgentCardReading::of(const std::optional<AccountsPageState>& state,
                                                  const AccountsPresentation& p, const QString& kind, double now) {
    const NativeBalance balance(state, p, now);
    NativeAgentCardReading r;
    r.kind = kind;
    // Each named kind gets its own symbol and any other kind gets "sparkle". Only the first named
    // kind takes the brand tint.
    if (kind == u"claude") {
        r.symbol = QStringLiteral("asterisk");
        r.brandTint = true;
    } else if (kind == u"codex") {
        r.symbol = QStringLiteral("terminal");
    } else {
        r.symbol = QStringLiteral("sparkle");
    }
    r.name = AccountsPresentation::provider(kind);
    const QList<AccountDemandSessionView> demand = p.demand(kind);
    const auto running = std::count_if(demand.cbegin(), demand.cend(), [](const auto& s) { return s.running; });
    r.sessions = countText(running, QStringLiteral("session"), QStringLiteral("sessions"));
    r.headline = balance.shortBalance(kind);
    r.detail = balance.balanceDetail(kind);
    const auto offer = balance.offer(kind);
    // Without an offer, the caption, coverage and meter all stay empty.
    if (!offer)
        return r;
    r.caption = balance.balanceCaption(kind, *offer);
    r.coverage = balance.coverage(*offer);
    // The meter needs at least one measured account. Its label caps the share at 1, while value
    // keeps the raw share. A free count of 0 marks the meter exhausted.
    if (offer->knownCount >= 1) {
        Meter meter;
        meter.value = offer->remainingShare;
        meter.exhausted = offer->freeCount == 0;
        meter.label = p.text(QStringLiteral("Marge connue : "), QStringLiteral("Known headroom: ")) +
                      NativeFormat::consumed(std::min(offer->remainingShare, 1.0), p.locale()) + QStringLiteral(". ") +
                      r.coverage;
        meter.tooltip = r.coverage;
        r.meter = meter;
    }
    return r;
}

} // namespace ombrix
