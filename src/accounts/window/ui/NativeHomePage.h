#pragma once

#include "accounts/window/ui/NativeAccountsSlots.h"
#include "accounts/window/ui/NativeRowList.h"

#include <memory>

namespace ombrix {

class NativeAgentCard;
class NativeText;
class PillButton;

// The home page: one card per agent kind that has accounts, or an invitation to add the first account.
class NativeHomePage : public NativePage {
    Q_OBJECT
public:
    explicit NativeHomePage(NativeAccountsRoot& root, QWidget* parent = nullptr);
    ~NativeHomePage() override;

    void reload() override;

    NativeAgentCard* card(const QString& kind) const { return m_cards->row(kind); }
    PillButton* addButton() const { return m_add; }

private:
    NativeAccountsRoot& m_root;
    NativeText* m_empty = nullptr;
    PillButton* m_add = nullptr;
    std::unique_ptr<NativeRowList<NativeAgentCard>> m_cards;
};

} // namespace ombrix
