#pragma once

#include "accounts/secondary/NativeFleetFlow.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace ombrix {

class AccountsStore;

// The fleet screen: the header with Refresh, one block per computer with its sessions and their actions, the
// show-all buttons, the error line and the alert that confirms a stop. It draws its flow's state afresh at each
// change; the flow holds the state and does the work.
class NativeFleetView : public NativePage {
    Q_OBJECT
public:
    static constexpr int kSpacing = 18;
    static constexpr int kVerticalPadding = 2;
    static constexpr int kBlockSpacing = 8;
    static constexpr int kRowSpacing = 10;
    static constexpr int kRowPadding = 10;
    static constexpr int kRowLineSpacing = 4;
    static constexpr int kMenuFrameWidth = 20;
    static constexpr int kMenuFrameHeight = 28;

    NativeFleetView(AccountsStore& store, NativeFleetFlow::ResumeMaker resume, QWidget* parent = nullptr);

    NativeFleetFlow& flow() { return *m_flow; }
    QMessageBox* alert() const { return m_alert; }
    bool awaiting() const override;
    bool holdsWork() const override { return m_flow->holdsWork(); }
    void takeKeyboardFrom(const NativePage& earlier) override;
    void prefetch() override;
    void dropPrefetch() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void rebuild();
    QWidget* machineBlock(const AccountsFleetMachineView& machine, QWidget* parent);
    QWidget* sessionRow(const AccountsFleetMachineView& machine, const AccountsFleetSessionView& session,
                        QWidget* parent);
    void followStop();

    QPointer<AccountsStore> m_store;
    NativeFleetFlow* m_flow;
    SecondaryContent m_drawing{this}; // drawn anew at each change of the flow
    QWidget* const m_content = m_drawing.widget();
    QPointer<QMessageBox> m_alert;
};

} // namespace ombrix
