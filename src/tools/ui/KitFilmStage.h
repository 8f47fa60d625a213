#pragma once

#include <QImage>

#include <functional>
#include <memory>

class QWidget;

namespace ombrix::KitFilm {

// A view in a window that is never shown on a real display, in the light scheme with motion on, laid out at its
// own size and left to settle for 0.3 s before anything is filmed. The window closes with the stage.
class Stage {
public:
    explicit Stage(std::unique_ptr<QWidget> view);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    QWidget& view() const { return *m_view; }
    // The view as it shows now, at twice its size, transparent where it draws nothing.
    QImage picture() const;

    // Samples in real time for `seconds`: once at 0 right away, before the event loop turns, then after letting the
    // event loop run until k/60 s from the start (at once when that moment has passed), with the seconds elapsed.
    static void film(double seconds, const std::function<void(double elapsed)>& sample);
    // The monotonic clock, in seconds, that the films are timed by.
    static double now();
    // Lets the event loop run until `moment` on that clock.
    static void runUntil(double moment);

private:
    std::unique_ptr<QWidget> m_view;
};

} // namespace ombrix::KitFilm
