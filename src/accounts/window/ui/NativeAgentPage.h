#pragma once

#include "accounts/window/ui/NativeAccountsSlots.h"
#include "accounts/window/ui/NativeRowList.h"

#include <memory>

namespace ombrix {

class NativeAccountRow;
class NativeAdviceCard;
class NativeDemandRow;
class NativeSection;
class NativeText;

// The page of one agent kind: its balance, the sessions that draw on it with their menus, the suggested move, its
// accounts, and the measurement details. Built for one kind; another kind gets a page of its own.
class NativeAgentPage : public NativePage {
    Q_OBJECT
public:
    NativeAgentPage(NativeAccountsRoot& root, QString kind, QWidget* parent = nullptr);
    ~NativeAgentPage() override;

    void reload() override;

    const QString& kind() const { return m_kind; }
    NativeDemandRow* sessionRow(const QString& key) const { return m_sessions->row(key); }
    NativeAccountRow* accountRow(const QString& id) const { return m_accounts->row(id); }
    NativeAdviceCard* advice() const { return m_advice; }

private:
    void reloadAdvice();

    NativeAccountsRoot& m_root;
    QString m_kind;
    NativeText* m_headline = nullptr;
    NativeText* m_caption = nullptr;
    NativeSection* m_sessionsHeader = nullptr;
    NativeText* m_noSessions = nullptr;
    std::unique_ptr<NativeRowList<NativeDemandRow>> m_sessions;
    QWidget* m_adviceSlot = nullptr;
    NativeAdviceCard* m_advice = nullptr;
    NativeSection* m_accountsHeader = nullptr;
    std::unique_ptr<NativeRowList<NativeAccountRow>> m_accounts;
    NativeUsagePane* m_usage = nullptr;
};

} // namespace ombrix
