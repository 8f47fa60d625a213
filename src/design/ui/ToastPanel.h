#pragma once

#include "design/Toast.h"

#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ombrix {

// The toast's window and content: frameless, above other windows, never activated. Only the pill of a staying
// toast takes clicks; everywhere else, and for a passing toast everywhere, clicks go through to what lies below.
class PillView : public QWidget {
public:
    explicit PillView(QWidget* parent = nullptr);

    // Empty `press`: transparent to the mouse.
    void setPress(const QRectF& pill, std::function<void()> press);
    const QRectF& pill() const { return m_pill; }
    bool pressable() const { return bool(m_press); }

    void setComposition(std::shared_ptr<const Toast::Composition> composition);
    // Draws frames while the composition's animations run, then stops.
    void animate();
    bool animating() const { return m_frames.isActive(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setTransparentForInput(bool transparent);

    std::function<void()> m_press;
    QRectF m_pill;
    std::shared_ptr<const Toast::Composition> m_composition;
    QTimer m_frames;
};

// The panel behind `Toast` on this desktop.
class ToastPanel : public Toast::Panel {
public:
    ToastPanel();
    ~ToastPanel() override;

    QList<Toast::Screen> screens() const override;
    double ownScale() const override;
    void present(const QRectF& frame, std::shared_ptr<const Toast::Composition> composition) override;
    void setPress(const QRectF& pill, std::function<void()> press) override;
    void orderFront() override;
    void orderOut() override;
    void animate() override;

    PillView& host() { return *m_host; }

private:
    std::unique_ptr<PillView> m_host;
};

} // namespace ombrix
