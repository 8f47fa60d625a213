#pragma once

#include "accounts/window/ui/NativeAccountsSlots.h"
#include "accounts/records/AccountView.h"
#include "accounts/window/ui/NativeRowList.h"

#include <memory>

class QSpacerItem;

namespace ombrix {

class NativeAccountRow;
class NativeAdviceCard;
class NativeDemandRow;
class NativeListColumn;
class NativeSection;
class NativeText;

// The page of one agent kind: its balance, the sessions that draw on it with their menus, the suggested move, its
// accounts, and the measurement details. Built for one kind; another kind gets a page of its own.
//
// A kind may list hundreds of accounts. Only the rows that the window can show from where it is scrolled, and a
// screenful beyond, are built; the rest of the card keeps their exact height until scrolling comes near, so the page
// measures, sizes and scrolls as if every row were there. Tab builds the next rows when it reaches the last one
// built (Shift+Tab into the list from below builds them all), and assistive technologies see every account.
class NativeAgentPage : public NativePage {
    Q_OBJECT
public:
    NativeAgentPage(NativeAccountsRoot& root, QString kind, QWidget* parent = nullptr);
    ~NativeAgentPage() override;

    void reload() override;
    void prepareFocusStep(QWidget* from, bool next) override;

    const QString& kind() const { return m_kind; }
    NativeDemandRow* sessionRow(const QString& key) const { return m_sessions->row(key); }
    NativeAccountRow* accountRow(const QString& id) const { return m_accounts->row(id); }
    NativeAdviceCard* advice() const { return m_advice; }
    // How many account rows are built now.
    qsizetype builtAccounts() const { return m_accounts->size(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reloadAdvice();
    void reloadAccounts();
    // Builds the rows up to `wanted` from the accounts of the last reload: only the new rows are filled.
    void extendAccounts(qsizetype wanted);
    // Sizes the stand-in for the rows past the first `built`.
    void sizeTail(qsizetype built);
    void layOutNow();
    // How many account rows must exist for the column scrolled to `offset` (points) to show all it can.
    qsizetype reachedAccounts(int offset) const;
    int visibleHeight() const;
    void scrolled(int offset);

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
    NativeListColumn* m_accountRows = nullptr;
    // Stands for the rows not built yet, at their height.
    QSpacerItem* m_accountsTail = nullptr;
    // The kind's accounts as of the last reload, one per id.
    QList<AccountView> m_accountList;
    QList<QString> m_accountIds;
    qsizetype m_accountCount = 0;
    qsizetype m_wantedAccounts = 0;
    NativeUsagePane* m_usage = nullptr;
};

} // namespace ombrix
