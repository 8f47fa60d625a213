#pragma once

#include "accounts/moves/NativeMoveReadings.h"

#include <QAbstractButton>
#include <QPointer>

#include <memory>
#include <optional>

namespace ombrix {

class AccountsStore;
class NativeMoveOperation;
class NativeSpinner;

// A row of the follow-up list: one held move, which a click reopens in the resume panel. A spinner leads while the
// move runs, a symbol once it has ended; the row hides itself once the user has reviewed the move.
class NativeMoveReturnButton : public QAbstractButton {
    Q_OBJECT
public:
    NativeMoveReturnButton(AccountsStore& store, std::shared_ptr<NativeMoveOperation> operation,
                           QWidget* parent = nullptr);

    // What the row shows now; nothing once the move is reviewed.
    const std::optional<NativeMoveReturnReading>& reading() const { return m_reading; }
    NativeMoveOperation& operation() const { return *m_operation; }

    static constexpr int padding = 12;
    static constexpr int gap = 9;
    static constexpr int leastSpace = 8;
    static constexpr int iconSide = 16;
    static constexpr qreal radius = 10;
    static constexpr double fillOpacity = 0.055;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeSpinner();
    void reopen();

    QPointer<AccountsStore> m_store;
    std::shared_ptr<NativeMoveOperation> m_operation;
    std::optional<NativeMoveReturnReading> m_reading;
    NativeSpinner* m_spinner = nullptr;
};

} // namespace ombrix
