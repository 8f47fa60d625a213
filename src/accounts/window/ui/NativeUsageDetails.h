#pragma once

#include "accounts/records/AccountUsageByTranscriptView.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QList>

namespace ombrix {

class AccountsStore;
class NativeDisclosure;

// How transcript-based usage was measured: coverage, attribution, the reading's moment, the rates, the shares of
// projects and models, the quota window and the last days. Inline on an account page; collapsed under "Measurement
// details" on an agent page.
class NativeUsageDetails : public NativeUsagePane {
    Q_OBJECT
public:
    NativeUsageDetails(AccountsStore& store, bool embedded, QWidget* parent = nullptr);

    void setUsage(const std::optional<AccountUsageByTranscriptView>& usage) override;

    const QList<AccountUsageLine>& lines() const { return m_lines; }
    NativeDisclosure* disclosure() const { return m_disclosure; }

private:
    AccountsStore& m_store;
    QWidget* m_lineHost = nullptr;
    NativeDisclosure* m_disclosure = nullptr;
    QList<AccountUsageLine> m_lines;
    bool m_built = false;
};

} // namespace ombrix
