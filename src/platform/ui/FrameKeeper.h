#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>

#include <functional>

class QWidget;

namespace ombrix {

// Keeps a window of ours that has the window manager's frame (an ordinary window with a title bar) inside the area
// of its screen that panels leave free, the frame included. The window manager tells what frame it draws only once
// it has taken the window on, so the window is fitted before it shows with a frame the size the style draws its own
// title bars, and fitted again once mapped when the frame the window manager drew leaves the free area.
class FrameKeeper : public QObject {
public:
    // Where the content of a window standing at `content` goes, given its frame and the free area.
    using Fit = std::function<QRect(const QRect& content, const QMargins& frame, const QRect& available)>;

    // Fits `window`, a top-level widget not shown yet, now and after each of its mappings; the keeper is the
    // window's. A window whose size is fixed keeps its size fixed, at the fitted one.
    static void keep(QWidget& window, Fit fit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FrameKeeper(QWidget& window, Fit fit);
    void fit(const QMargins& frame);
    QRect available() const;

    QWidget& m_window;
    Fit m_fit;
    // Shown and not yet checked against the frame the window manager drew.
    bool m_unchecked = false;
};

} // namespace ombrix
