#pragma once

#include "accounts/secondary/NativeReadyFlow.h"
#include "accounts/secondary/ui/SecondaryContent.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QPointer>
#include <QWidget>

namespace ombrix {

class AccountsStore;

// The readiness checklist: what this computer still lacks, one row per gap with its button, the waiting lines of an
// installation under way, and the error line of the last failed load. It draws its flow afresh at each change.
class NativeReadyView : public NativePage {
    Q_OBJECT
public:
    static constexpr int kVerticalPadding = 2;
    static constexpr int kRowPadding = 14;
    static constexpr int kSymbolSize = 20;
    static constexpr int kSymbolFrame = 26;
    static constexpr int kSymbolTop = 2;
    static constexpr int kLinesSpacing = 10;

    explicit NativeReadyView(AccountsStore& store, QWidget* parent = nullptr);

    NativeReadyFlow& flow() { return *m_flow; }
    bool awaiting() const override;
    void prefetch() override;
    void dropPrefetch() override;
    bool holdsWork() const override { return m_flow->holdsWork(); }
    void takeKeyboardFrom(const NativePage& earlier) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    QWidget* row(const AccountsReadyNeed& need, bool primary, QWidget* parent);

    QPointer<AccountsStore> m_store;
    NativeReadyFlow* m_flow;
    SecondaryContent m_drawing{this}; // drawn anew at each change of the flow
    QWidget* const m_content = m_drawing.widget();
    bool m_begun = false;
    bool m_prefetched = false; // begun for an opening, not shown yet
};

} // namespace ombrix
