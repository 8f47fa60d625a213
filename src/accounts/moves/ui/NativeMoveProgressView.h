#pragma once

#include "accounts/moves/NativeMoveReadings.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

namespace ombrix {

class AccountsStore;
class NativeMoveOperation;

// One move in full: a spinner while it starts, the running step and the earlier ones while it runs, the result with
// its details and follow-up actions once it has ended. It follows the operation and the store's page (language,
// masking, the fleet flag), and draws again only when what it shows changed. Beyond the widgets, it keeps only
// whether the earlier steps are open.
class NativeMoveProgressView : public QWidget {
    Q_OBJECT
public:
    NativeMoveProgressView(AccountsStore& store, std::shared_ptr<NativeMoveOperation> operation,
                           QWidget* parent = nullptr);
    ~NativeMoveProgressView() override;

    const NativeMoveProgressReading& reading() const { return m_reading; }
    bool previousStepsOpen() const { return m_previousOpen; }

    static constexpr int spacing = 16;
    static constexpr qreal movingSize = 16;
    static constexpr qreal titleSize = 18;
    static constexpr int resultSymbolSide = 20;

private:
    void refresh();
    void rebuild();
    void clear();

    QPointer<AccountsStore> m_store;
    std::shared_ptr<NativeMoveOperation> m_operation;
    std::optional<NativeMoveProgressReading> m_shown;
    NativeMoveProgressReading m_reading;
    bool m_previousOpen = false;
};

} // namespace ombrix
