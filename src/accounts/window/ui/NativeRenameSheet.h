#pragma once

#include "accounts/records/AccountView.h"

#include "design/ui/NativeSheet.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace ombrix {

class AccountsStore;

// The sheet that gives an account a new label, over the popover. Save sends the trimmed label through the store and
// closes at once: the outcome is the store's notice, and the request outlives the sheet without touching it.
// Cancel and Escape close it.
class NativeRenameSheet : public NativeSheet {
    Q_OBJECT
public:
    NativeRenameSheet(AccountsStore& store, AccountView account, QWidget* parent = nullptr);

    // The label as it would be saved: trimmed of white space and line breaks.
    QString trimmedLabel() const;
    void save();

    QLineEdit* field() const { return m_field; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }

    // Hidden, the sheet keeps what was typed into it: the popover hides its sheets with it and shows them again.
    void setVisible(bool visible) override;

private:
    void updateSave();

    AccountsStore& m_store;
    AccountView m_account;
    QLineEdit* m_field = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    // Where the field's cursor and selection were when the shown sheet was hidden.
    struct Place {
        int cursor = 0;
        int from = -1;
        int selected = 0;
    };
    std::optional<Place> m_left;
};

} // namespace ombrix
