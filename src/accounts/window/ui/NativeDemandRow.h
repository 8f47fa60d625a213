#pragma once

#include "accounts/records/AccountDemandSessionView.h"
#include "accounts/window/NativeSessionReading.h"

#include <QWidget>

#include <functional>

namespace ombrix {

class NativeMenuButton;
class NativeMeter;
class NativeSymbol;
class NativeText;

// One session that draws on an agent kind: its name and marks, the account it draws on, its share of the kind's
// consumption, and its action menu when this application controls it. The menu is filled when it opens, from the
// session as the row holds it then; the chosen entry is handed to `chosen` with that copy.
class NativeDemandRow : public QWidget {
    Q_OBJECT
public:
    using Chosen = std::function<void(const NativeSessionReading::Item& item, const AccountDemandSessionView& session)>;

    explicit NativeDemandRow(Chosen chosen, QWidget* parent = nullptr);

    void setSession(const AccountDemandSessionView& session, const NativeSessionReading& reading, bool busy);
    const NativeSessionReading& reading() const { return m_reading; }
    bool menuOpen() const;
    NativeMenuButton* menuButton() const { return m_menu; }

signals:
    void menuClosed();

private:
    Chosen m_chosen;
    AccountDemandSessionView m_session;
    NativeSessionReading m_reading;
    QWidget* m_dot = nullptr;
    NativeText* m_name = nullptr;
    NativeSymbol* m_shield = nullptr;
    NativeSymbol* m_external = nullptr;
    NativeText* m_account = nullptr;
    QWidget* m_share = nullptr;
    NativeText* m_percent = nullptr;
    NativeMeter* m_meter = nullptr;
    NativeSymbol* m_unknownShare = nullptr;
    NativeMenuButton* m_menu = nullptr;
    NativeText* m_unavailable = nullptr;
};

} // namespace ombrix
