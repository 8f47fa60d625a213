#pragma once

#include "accounts/service/AccountsGesture.h"
#include "accounts/window/NativeAdviceReading.h"

#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace ombrix {

class NativeDisclosure;
class NativeText;
class PillButton;

// The suggested move of an agent page: what it does, what it gains, one button that carries it out, and the
// reasoning behind a Details disclosure that keeps its state while the card stays.
class NativeAdviceCard : public QWidget {
    Q_OBJECT
public:
    using Act = std::function<void(const AccountsGesture& gesture)>;

    explicit NativeAdviceCard(Act act, QWidget* parent = nullptr);

    void setGesture(const AccountsGesture& gesture, const NativeAdviceReading& reading, bool busy);
    NativeDisclosure* details() const { return m_details; }
    PillButton* button() const { return m_button; }

private:
    Act m_act;
    std::optional<AccountsGesture> m_gesture;
    NativeText* m_title = nullptr;
    NativeText* m_benefit = nullptr;
    PillButton* m_button = nullptr;
    NativeDisclosure* m_details = nullptr;
    QVBoxLayout* m_detailLines = nullptr;
    QList<NativeText*> m_lines;
};

} // namespace ombrix
