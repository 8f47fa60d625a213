#pragma once

#include "accounts/records/AccountsLinkState.h"
#include "accounts/secondary/NativeComputersFlow.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ombrix {

class AccountsStore;
class NativeProminentButton;

// The computers screen: the keep-alive service's card, the linked computers, the two entry screens that start a
// link, the state of a link in progress or just ended, the spinner and the error line, and the alert that confirms
// forgetting a computer or starting the service. It draws its flow's state afresh at each change; the flow holds
// the state and does the work.
class NativeComputersView : public NativePage {
    Q_OBJECT
public:
    static constexpr int kSpacing = 18;
    static constexpr int kVerticalPadding = 2;
    static constexpr int kCardSpacing = 10;
    static constexpr int kRowPadding = 11;
    static constexpr int kRowLineSpacing = 4;
    static constexpr int kComputerSymbolSize = 22;
    static constexpr int kComputerSymbolFrame = 30;
    static constexpr int kMenuFrameWidth = 24;
    static constexpr int kMenuFrameHeight = 28;
    static constexpr int kWaitingSpacing = 9;
    static constexpr int kDisclosurePadding = 8;

    NativeComputersView(AccountsStore& store, std::optional<AccountsLinkState> link, QWidget* parent = nullptr);

    NativeComputersFlow& flow() { return *m_flow; }
    // The confirmation alert while one is up.
    QMessageBox* alert() const { return m_alert; }
    bool awaiting() const override;
    void prefetch() override;
    void dropPrefetch() override;
    bool holdsWork() const override { return m_flow->holdsWork(); }
    void takeKeyboardFrom(const NativePage& earlier) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void addList(QVBoxLayout* column);
    void addChoose(QVBoxLayout* column);
    void addJoin(QVBoxLayout* column);
    void addLink(QVBoxLayout* column, const AccountsLinkState& link);
    QWidget* computerRow(const AccountsComputerView& computer, QWidget* parent);
    void followConfirmation();

    QPointer<AccountsStore> m_store;
    NativeComputersFlow* m_flow;
    SecondaryContent m_drawing{this}; // drawn anew at each change of the flow
    QWidget* const m_content = m_drawing.widget();
    QPointer<QMessageBox> m_alert;
    QPointer<NativeProminentButton> m_joinButton;
    QPointer<QLineEdit> m_field;
    // The disclosures stay as the user left them while the screen lives (the link's, while its phase stays).
    bool m_detailsOpen = false;
    QString m_shownPhase;
    bool m_linkOpen = false;
};

} // namespace ombrix
