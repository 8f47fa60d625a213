#pragma once

#include "accounts/moves/NativeAccountSessionsReading.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace ombrix {

class AccountsStore;

// The resting conversations of one account, inside its page: copy the line that resumes one, resume it elsewhere,
// or bring it back. It asks nothing itself; it follows the store's resting sessions and takes no space while the
// account has none listed.
class NativeAccountSessionsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int rowSpacing = 6;
    static constexpr qreal titleSize = 13;
    static constexpr qreal captionSize = 11;

    NativeAccountSessionsView(AccountsStore& store, QString accountId, QWidget* parent = nullptr);

    const std::optional<NativeAccountSessionsReading>& reading() const { return m_reading; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void showWhileListed();
    void refresh();
    void rebuild();

    QPointer<AccountsStore> m_store;
    const QString m_accountId;
    std::optional<NativeAccountSessionsReading> m_reading;
    bool m_built = false;
};

} // namespace ombrix
