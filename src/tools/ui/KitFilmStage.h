#pragma once

#include <QImage>

#include <functional>
#include <memory>

class QWidget;

namespace ombrix::KitFilm {

// What the filmed views move by and the films are timed by, in seconds. A user's run films in real time; a test
// steps a clock of its own, so that what it judges is what was drawn, however slowly the machine drew it.
class FilmClock {
public:
    virtual ~FilmClock() = default;
    virtual double now() const = 0;
    // Lets the event loop run, and the views move on, until `moment` on this clock (at once when it has passed).
    virtual void runUntil(double moment) = 0;
    // The view's animation clock, as a widget takes it.
    std::function<double()> seconds() {
        return [this] { return now(); };
    }

    // The media clock, with the event loop turned until each moment comes.
    static FilmClock& real();
};

// A view in a window that is never shown on a real display, in the light scheme with motion on, laid out at its
// own size and left to settle for 0.3 s on `clock` before anything is filmed. The window closes with the stage.
class Stage {
public:
    Stage(std::unique_ptr<QWidget> view, FilmClock& clock);
    ~Stage();
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    QWidget& view() const { return *m_view; }
    // The view as it shows now, at twice its size, transparent where it draws nothing.
    QImage picture() const;

    // Samples for `seconds` on the clock: once at 0 right away, before the event loop turns, then after letting the
    // event loop run until k/60 s from the start (at once when that moment has passed), with the seconds elapsed.
    void film(double seconds, const std::function<void(double elapsed)>& sample) const;

private:
    std::unique_ptr<QWidget> m_view;
    FilmClock& m_clock;
};

} // namespace ombrix::KitFilm
