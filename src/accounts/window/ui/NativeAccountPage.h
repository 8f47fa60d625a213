#pragma once

#include "accounts/window/NativeAccountFacts.h"
#include "accounts/window/NativeAccountMenuReading.h"
#include "accounts/window/NativeAccountPageReading.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <optional>

class QAbstractButton;
class QMenu;
class QVBoxLayout;

namespace ombrix {

class NativeAccountsRoot;
class NativeDisclosure;
class NativeMenuButton;
class NativeProminentButton;
class NativeText;

// The page of one account: its name and menu, caption and reading state, a card per counter with its quota
// windows, the main action, the sessions working on it, and under Details its measured usage and facts. Each reload
// reads the account anew; a section is rebuilt only when what it shows changed, so open menus and the Details
// disclosure survive.
class NativeAccountPage : public NativePage {
    Q_OBJECT
public:
    NativeAccountPage(NativeAccountsRoot& root, QString accountId, QWidget* parent = nullptr);
    ~NativeAccountPage() override;

    void reload() override;

    // The account menu's entries, as opened now.
    void fillMenu(QMenu& menu);
    // Carries out one entry of the menu for the account as the page last saw it.
    void act(NativeAccountMenuReading::Action action);

    // What is shown, for tests and the design tools.
    const NativeAccountPageReading& reading() const { return m_reading; }
    const NativeAccountFacts& facts() const { return m_facts; }
    NativeMenuButton* menuButton() const { return m_menu; }
    NativeProminentButton* primaryButton() const { return m_primary; }
    NativeDisclosure* details() const { return m_details; }
    QWidget* sessions() const { return m_sessions; }
    QWidget* factsView() const { return m_factsHost; }

private:
    void runPrimary();
    void rebuildQuota();
    void rebuildSessions();
    void rebuildFacts();

    NativeAccountsRoot& m_root;
    QString m_id;
    std::optional<AccountView> m_account;
    NativeAccountPageReading m_reading;
    NativeAccountFacts m_facts;
    bool m_built = false;

    NativeText* m_name = nullptr;
    NativeMenuButton* m_menu = nullptr;
    NativeText* m_caption = nullptr;
    NativeText* m_status = nullptr;
    QWidget* m_quota = nullptr;
    QWidget* m_primaryHost = nullptr;
    NativeProminentButton* m_primary = nullptr;
    QWidget* m_sessions = nullptr;
    NativeDisclosure* m_details = nullptr;
    NativeUsagePane* m_usage = nullptr;
    QWidget* m_factsHost = nullptr;
};

} // namespace ombrix
