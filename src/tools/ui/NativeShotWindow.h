#pragma once

#include <QWidget>

#include <memory>

namespace ombrix {

// The window a render draws in: a top-level that Qt treats as shown (so the views lay out, measure and follow their
// store as in the popover) but that never reaches a display, drawn in the look of the active window although it is
// never activated. It holds one view at a fixed size, its own, at the window's top left.
class NativeShotWindow : public QWidget {
    Q_OBJECT
public:
    NativeShotWindow(std::unique_ptr<QWidget> view, bool dark);

    QWidget* view() const { return m_view; }
    // Gives the window and its view the size (w, h) and lays them out.
    void setContentSize(double width, double height);

private:
    QWidget* m_view;
};

} // namespace ombrix
