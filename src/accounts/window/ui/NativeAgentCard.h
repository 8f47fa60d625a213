#pragma once

#include "accounts/window/NativeAgentCardReading.h"
#include "accounts/window/ui/NativeRowButton.h"

namespace ombrix {

class NativeMeter;
class NativeSymbol;
class NativeText;

// One agent kind on the home page: its name and running sessions, its balance headline and caption, and its
// known headroom. The whole card is one button; the owner connects `clicked`.
class NativeAgentCard : public NativeRowButton {
    Q_OBJECT
public:
    explicit NativeAgentCard(QWidget* parent = nullptr);

    void setReading(const NativeAgentCardReading& reading);
    const NativeAgentCardReading& reading() const { return m_reading; }

private:
    NativeAgentCardReading m_reading;
    NativeSymbol* m_symbol = nullptr;
    NativeText* m_name = nullptr;
    NativeText* m_sessions = nullptr;
    NativeText* m_headline = nullptr;
    NativeText* m_caption = nullptr;
    NativeMeter* m_meter = nullptr;
};

} // namespace ombrix
