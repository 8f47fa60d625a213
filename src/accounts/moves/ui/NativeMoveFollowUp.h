#pragma once

#include <QPointer>
#include <QWidget>

namespace ombrix {

class AccountsStore;
class NativeMoveReturnButton;

// The moves the store holds, one row each by key, above the accounts page: a click on a row reopens its move in the
// resume panel. The list shows itself while the store holds a move and hides itself otherwise, so the window can
// keep it in place for good.
class NativeMoveFollowUp : public QWidget {
    Q_OBJECT
public:
    explicit NativeMoveFollowUp(AccountsStore& store, QWidget* parent = nullptr);

    // The rows shown, in order.
    QList<NativeMoveReturnButton*> rows() const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void showWhileHolding();

    QPointer<AccountsStore> m_store;
};

} // namespace ombrix
