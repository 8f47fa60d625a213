#pragma once

#include "accounts/moves/NativeMovePlanReading.h"
#include "accounts/moves/NativeResumeFlow.h"

#include "design/ui/NativeSheet.h"

#include "foundation/CancelToken.h"

#include <QPointer>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace ombrix {

class AccountsStore;
class NativeDisclosure;
class NativeFlowMessage;
class NativeMoveProgressView;
class NativeText;

// The resume-elsewhere panel: a sheet over the accounts window that takes one conversation to another computer or
// account, or brings it back, and follows the move. It draws its `NativeResumeFlow`; each part of its column is
// rebuilt only when what it shows changes, so open disclosures stay open while the store publishes.
//
// Closing it (its button, Escape, "Close") lets go only of a move that no longer runs; a running move goes on and
// stays listed above the window's page.
class NativeResumeView : public NativeSheet {
    Q_OBJECT
public:
    static constexpr int width = 420;
    static constexpr int headerHeight = 54;
    static constexpr int headerInset = 20;
    static constexpr int columnInset = 24;
    static constexpr int columnSpacing = 22;
    static constexpr int pickerSpacing = 14;
    static constexpr int rowSpacing = 12;
    static constexpr int rowInset = 12;
    static constexpr qreal titleSize = 24;
    static constexpr qreal titleTracking = -0.6;
    static constexpr qreal headerTitleSize = 15;
    static constexpr qreal headingSize = 16;
    static constexpr qreal machineSize = 15;
    static constexpr int machineSymbol = 22;
    static constexpr int destinationSymbol = 28;
    static constexpr qreal destinationSize = 19;
    static constexpr int destinationSpacing = 14;
    static constexpr qreal detailsSize = 12;

    NativeResumeView(AccountsStore& store, NativeResumeRequest request, std::function<void(double)> measured = {},
                     QWidget* parent = nullptr);
    ~NativeResumeView() override;

    NativeResumeFlow& flow() { return *m_flow; }
    QWidget* column() const { return m_column; }

    // Starts the panel's start-up and shows the panel once its first answer came, at the height that answer gives it
    // from its first frame; or a moment later without it, at the height of what it shows then, which the answer
    // changes once. It opens only over its window: asked while the window is closed, or when the window closes
    // before the panel showed, the panel opens when the window shows again, and asks anew then.
    void open() override;

protected:
    // Escape closes as the header's button does. Closing the sheet from outside (the window dropping the request)
    // goes through the dialog's own reject and lets go of nothing.
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void showProgress();
    void showPlan(const NativeMovePlanReading& reading);
    void showPicker(const NativeMachinePickerReading& reading);
    void clearBody();
    void measure();
    void startOpening();
    QCoro::Task<> waitForAnswer(CancelToken cancel);
    void openNow();
    void stopWaiting();

    QPointer<AccountsStore> m_store;
    NativeResumeFlow* m_flow = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    NativeText* m_title = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    QWidget* m_loadingRow = nullptr;
    NativeText* m_loadingText = nullptr;
    NativeFlowMessage* m_error = nullptr;
    QWidget* m_moveButtons = nullptr;

    // What the body shows now, so that a change that shows nothing new rebuilds nothing.
    NativeResumeFlow::Content m_shownContent = NativeResumeFlow::Content::nothing;
    std::shared_ptr<NativeMoveOperation> m_shownOperation;
    std::optional<NativeMovePlanReading> m_shownPlan;
    std::optional<NativeMachinePickerReading> m_shownPicker;
    std::optional<QString> m_shownError;
    bool m_detailsOpen = false;
    bool m_agentOpen = false;
    // Asked to open and not shown yet: it waits for its first answer, or for its window to show.
    bool m_opening = false;
    // The start-up began before the panel first showed: that showing takes it over.
    bool m_begunEarly = false;
    std::optional<CancelToken> m_answerWait; // turned when the wait for the first answer ends early
};

} // namespace ombrix
