#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/service/AccountsPresentation.h"

#include <QString>

#include <optional>

namespace ombrix {

// How much headroom an agent kind has left, in a few words: the home page's cards and the agent page's header read
// it. Every answer is computed from the page state it is lent and the moment `now` (epoch ms).
class NativeBalance {
public:
    NativeBalance(const std::optional<AccountsPageState>& state, const AccountsPresentation& presentation, double now)
        : m_state(state), m_presentation(presentation), m_now(now) {}
    NativeBalance(std::optional<AccountsPageState>&&, const AccountsPresentation&, double) = delete;

    // The kind's availability in the glance, or nothing.
    std::optional<AccountAgentOffer> offer(const QString& kind) const;
    // When the kind is expected to reach its limit: only from a recent reading and only while it lies ahead.
    std::optional<double> forecast(const QString& kind) const;

    // The headline: "Until" the wall, else what the offer says.
    QString shortBalance(const QString& kind) const;
    // The longer explanation, possibly on two lines.
    QString balanceDetail(const QString& kind) const;
    // How many accounts are free: the French form agrees with the free count, the English one with the total.
    QString availability(const AccountAgentOffer& offer) const;
    // The line under the headline; the reset time is the short forecast form after "Resets: ".
    QString balanceCaption(const QString& kind, const AccountAgentOffer& offer) const;
    // How complete the measurement is.
    QString coverage(const AccountAgentOffer& offer) const;

private:
    QString text(const QString& french, const QString& english) const { return m_presentation.text(french, english); }
    QString timeText(double at) const;
    QString forecastText(double at) const;
    bool ahead(const std::optional<double>& moment) const;

    const std::optional<AccountsPageState>& m_state;
    const AccountsPresentation& m_presentation;
    double m_now;
};

} // namespace ombrix
