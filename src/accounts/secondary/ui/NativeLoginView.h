#pragma once

#include "accounts/records/LoginPhase.h"
#include "accounts/secondary/NativeLoginFlow.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ombrix {

class AccountsStore;

// The sign-in screen: the kind list, the heading of the chosen kind, its methods, the state the service reports,
// "Other methods", the spinner and the error line. It draws its flow's state afresh at each change; the flow holds
// the state and does the work.
class NativeLoginView : public NativePage {
    Q_OBJECT
public:
    static constexpr int kSpacing = 18;
    static constexpr int kVerticalPadding = 2;
    static constexpr int kRowPadding = 9;
    static constexpr int kHeadingSpacing = 10;
    static constexpr int kHeadingLineSpacing = 3;
    static constexpr int kWaitingSpacing = 9;
    static constexpr int kDisclosurePadding = 8;
    static constexpr int kOtherMethodsPadding = 10;
    static constexpr int kCodeSize = 22;
    static constexpr int kCopyIconFrame = 24;

    NativeLoginView(AccountsStore& store, std::optional<LoginPhase> phase, QWidget* parent = nullptr);

    NativeLoginFlow& flow() { return *m_flow; }
    bool holdsWork() const override { return m_flow->holdsWork(); }
    void takeKeyboardFrom(const NativePage& earlier) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void addKindList(QVBoxLayout* column);
    void addHeading(QVBoxLayout* column, const AccountKindView& kind);
    void addPhase(QVBoxLayout* column, const LoginPhase& phase);
    void addOtherMethods(QVBoxLayout* column, const AccountKindView& kind);

    QPointer<AccountsStore> m_store;
    NativeLoginFlow* m_flow;
    SecondaryContent m_drawing{this}; // drawn anew at each change of the flow
    QWidget* const m_content = m_drawing.widget();
    // The command and link disclosures stay as the user left them while the state word stays the same.
    QString m_shownWord;
    bool m_commandOpen = false;
    bool m_linkOpen = false;
};

} // namespace ombrix
