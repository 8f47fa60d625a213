#include "accounts/window/ui/NativeRenameSheet.h"

#include "accounts/service/AccountsAPI.h"
#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/NativeReturnKey.h"
#include "design/ui/NativeText.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace ombrix {

namespace RenameLook = NativeWindowLook::Rename;

NativeRenameSheet::NativeRenameSheet(AccountsStore& store, AccountView account, QWidget* parent)
    : NativeSheet(store.text(QStringLiteral("Renommer le compte"), QStringLiteral("Rename account")), parent),
      m_store(store),
      m_account(std::move(account)) {
    setFixedWidth(RenameLook::width);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(RenameLook::padding, RenameLook::padding, RenameLook::padding, RenameLook::padding);
    column->setSpacing(RenameLook::spacing);
    column->setSizeConstraint(QLayout::SetFixedSize);

    auto* title =
        new NativeText(NativeWindowLook::textFont(RenameLook::titleSize, QFont::DemiBold), NativeTone::primary, this);
    title->setShown(windowTitle());
    column->addWidget(title);

    m_field = new QLineEdit(this);
    const QString fieldName = store.text(QStringLiteral("Nom du compte"), QStringLiteral("Account name"));
    m_field->setPlaceholderText(fieldName);
    // The placeholder is the field's label: what assistive technologies name it by (its text is its value).
    m_field->setAccessibleName(fieldName);
    m_field->setMinimumWidth(RenameLook::width - 2 * RenameLook::padding);
    column->addWidget(m_field);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(store.text(QStringLiteral("Annuler"), QStringLiteral("Cancel")), this);
    m_save = new QPushButton(store.text(QStringLiteral("Enregistrer"), QStringLiteral("Save")), this);
    // Return saves from the field; a button that holds the focus answers Return itself. Escape cancels.
    m_cancel->setAutoDefault(false);
    m_save->setAutoDefault(false);
    m_save->setDefault(true);
    NativeReturnKey::install(this);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &NativeRenameSheet::save);
    connect(m_field, &QLineEdit::textChanged, this, &NativeRenameSheet::updateSave);
    connect(&m_store, &AccountsStore::busyChanged, this, &NativeRenameSheet::updateSave);
    // Filled once, for the account it opens on: the popover hides its sheets with it and shows them again at its
    // next opening, and what was typed meanwhile is still the user's.
    // While addresses are hidden the label, which may be one, is not shown to edit.
    m_field->setText(m_store.hidden() ? QString() : m_account.label);
    m_field->setFocus();
    updateSave();
}

QString NativeRenameSheet::trimmedLabel() const { return m_field->text().trimmed(); }

void NativeRenameSheet::save() {
    const QString label = trimmedLabel();
    if (label.isEmpty() || m_store.busy())
        return;
    // The request holds only values: it runs on after the sheet is gone.
    m_store.mutate([id = m_account.id, label](AccountsAPI& api) { return api.rename(id, label); });
    accept();
}

void NativeRenameSheet::setVisible(bool visible) {
    if (!visible) {
        if (isVisible())
            m_left = Place{m_field->cursorPosition(), m_field->selectionStart(), m_field->selectionLength()};
        NativeSheet::setVisible(false);
        return;
    }
    NativeSheet::setVisible(true);
    // Shown again: the dialog hands the field the focus as a Tab does, which selects all of it, and the next key would
    // replace what was typed. The cursor and the selection stay where the user left them.
    if (const std::optional<Place> left = std::exchange(m_left, std::nullopt)) {
        if (left->selected > 0) {
            const int anchor = left->cursor == left->from ? left->from + left->selected : left->from;
            m_field->setSelection(anchor, left->cursor - anchor);
        } else {
            m_field->setCursorPosition(left->cursor);
        }
    }
}

void NativeRenameSheet::updateSave() { m_save->setEnabled(!trimmedLabel().isEmpty() && !m_store.busy()); }

} // namespace ombrix
