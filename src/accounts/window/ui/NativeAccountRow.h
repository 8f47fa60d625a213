#pragma once

#include "accounts/window/NativeAccountReading.h"
#include "accounts/window/ui/NativeRowButton.h"
#include "design/ToastAnimation.h"

#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include <optional>

namespace ombrix {

class NativeMeter;
class NativeSymbol;
class NativeText;

// One account of an agent page: its name and whether the agent uses it, its status caption, and how much of its
// bound quota window is spent. A click opens the account's page (the owner connects `clicked`).
class NativeAccountRow : public NativeRowButton {
    Q_OBJECT
public:
    explicit NativeAccountRow(QWidget* parent = nullptr);

    void setReading(const NativeAccountReading& reading);
    const NativeAccountReading& reading() const { return m_reading; }
    // The highlight's strength now, from 0 (none) to 1 (just signed in).
    double highlight() const;
    // The clock the highlight fades by, in seconds: a steady clock of the row's own unless another one is set.
    void setAnimationClock(std::function<double()> seconds);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setRecent(bool recent);
    double seconds() const;

    NativeAccountReading m_reading;
    NativeText* m_name = nullptr;
    NativeSymbol* m_current = nullptr;
    NativeText* m_status = nullptr;
    NativeSymbol* m_clock = nullptr;
    NativeMeter* m_meter = nullptr;
    NativeText* m_percent = nullptr;
    NativeText* m_unknown = nullptr;
    bool m_recent = false;
    std::optional<ToastAnimation> m_fade;
    QElapsedTimer m_clockTime;
    std::function<double()> m_seconds;
    QTimer m_frames;
};

} // namespace ombrix
