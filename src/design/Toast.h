#pragma once

#include "design/ToastAnimation.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace ombrix {

class DesktopAppearance;

// The small dark pill that slides in under the status item: a pixel sprite, a pixel-font title, a caption and an
// optional action button. The static part composes, animates and renders toasts and keeps no state; one instance
// per application puts them on screen in its panel, times them and takes them away.
class Toast {
public:
    // What one toast shows.
    struct Style {
        QString title;   // set letter by letter in the pixel font, unchanged
        QString caption; // one line, never wrapped
        QStringList sprite;
        QColor spriteInk;
        std::optional<QString> action = std::nullopt;
        bool operator==(const Style&) const = default;
    };

    struct Button {
        QRectF frame; // in the pill
        double radius = 0;
        QList<QColor> colours; // left to right
        ToastLayer label;      // in the button
    };

    // The layers of one composed toast, in its panel (origin at the lower left, y up).
    struct Composition {
        QSizeF size;      // the pill with a transparent margin on every side
        ToastLayer stage; // moves as a whole; holds the pill
        // The pill fills the stage's bounds: a capsule clipping what it holds.
        QColor fill;
        QColor rim;
        double rimWidth = 0;
        double radius = 0;
        ToastLayer sprite;
        QList<ToastLayer> letters; // drawn title letters, in title order
        ToastLayer caption;        // empty and left out of the pill when its bitmap could not be made
        bool captionInPill = false;
        std::optional<Button> button;

        // Whether an animation still runs at `time` or later.
        bool animatingAt(double time) const;
    };

    static constexpr double height = 52;
    static constexpr double margin = 26;
    static constexpr double hold = 2.6;
    static QColor calmInk();
    static QColor soonInk();
    static QColor outInk();

    // The toast at rest, at a backing scale (a finite positive number).
    static Composition compose(const Style& style, double scale);
    // Adds the arrival, starting at media time `time`.
    static void arrive(Composition& composition, double time, bool reduceMotion);
    // Adds the exit, starting at media time `time`, and leaves the stage out of sight when it ends.
    static void leave(ToastLayer& stage, double time, bool reduceMotion);
    // The toast at rest with its margins, `scale` pixels per point; none when no image can be made.
    static std::optional<QImage> render(const Style& style, double scale);
    // The media clock the animations run on: seconds, monotonic.
    static double mediaTime();
    // The toast as it shows at media `time`, `scale` pixels per point.
    static std::optional<QImage> renderAt(const Composition& composition, double time, double scale);

    // ---- The toast on screen ----

    struct Screen {
        QRectF frame; // screen coordinates, origin at the top left
        double scale = 1;
        QRectF available; // the part of the frame that panels leave free
    };

    // The borderless window that carries the pill. Rectangles are in screen coordinates (top-left origin).
    class Panel {
    public:
        virtual ~Panel() = default;
        virtual QList<Screen> screens() const = 0;
        virtual double ownScale() const = 0;
        // Moves the panel and puts `composition` in place of whatever it showed, at once. The toast covers
        // `footprint` of the panel (panel coordinates, origin at the top left) and nothing else: what lies under the
        // rest of it shows and gets the clicks there.
        virtual void present(const QRectF& frame, std::shared_ptr<const Composition> composition,
                             const QRectF& footprint) = 0;
        // `press` empty: the panel lets every click through. Otherwise it takes the pointer on its footprint, and a
        // click on `pill` (panel coordinates) runs it.
        virtual void setPress(const QRectF& pill, std::function<void()> press) = 0;
        virtual void orderFront() = 0;
        virtual void orderOut() = 0;
        // The stage's animations changed: draw frames until they end.
        virtual void animate() = 0;
    };

    // Clock, timers and settings, replaceable in tests.
    struct Environment {
        std::function<double()> now; // media time, seconds
        // A step on the main thread, later; dropped when `context` is gone by then.
        std::function<void(double seconds, const QObject* context, std::function<void()>)> after;
        std::function<bool()> reduceMotion;
        std::function<QRectF()> anchor; // where the status item is when the caller gives no anchor
        // The event loop's timers, the desktop's motion setting as `appearance` reads it (motion on once it is gone)
        // and the status anchor.
        static Environment system(const DesktopAppearance& appearance);
    };

    Toast(std::unique_ptr<Panel> panel, Environment environment);
    ~Toast();
    Toast(const Toast&) = delete;
    Toast& operator=(const Toast&) = delete;

    // Shows `style` at once under `anchor` (the status item's rectangle in screen coordinates; none: the usual
    // fallback), replacing any toast on screen. With an action and a press handler it stays until clicked or
    // dismissed; otherwise it leaves after `hold`. `screens` are the screens as the caller read them for this
    // placement, with the anchor; none: the panel's screens now.
    void show(const Style& style, std::optional<QRectF> anchor = std::nullopt, std::function<void()> press = {},
              std::optional<QList<Screen>> screens = std::nullopt);
    // Forgets the staying toast and takes it away if it is on screen.
    void dismiss();

    int generation() const { return m_generation; }
    bool staying() const { return m_staying; }
    bool hasResting() const { return m_resting.has_value(); }
    // The panel frame that `show` picks for a toast of `size` beside `anchor` on `screen`: on the panel's side of
    // the anchor (under one at the top of its screen, above one at the bottom), the pill inside the screen's free
    // area and 8 points from its left and right edges. Without a screen, under the anchor as it comes.
    static QRectF place(const QSizeF& size, const QRectF& anchor, const std::optional<Screen>& screen);
    // The part of the panel at `frame`, placed for `anchor`, that a toast covers, in panel coordinates: its pill and a
    // band around it as wide as the pill travels as it comes and goes, but never beyond the free area of `screen` nor
    // over the anchor, so a panel's strip beside it and the tray icon keep their clicks. A staying toast takes the
    // pointer there.
    static QRectF footprint(const QRectF& frame, const QRectF& anchor, const std::optional<Screen>& screen);

private:
    struct Resting {
        Style style;
        QRectF anchor;
        std::function<void()> press;
    };

    void holdStep(int generation, bool reduceMotion);
    void orderOutStep(int generation, bool showResting);

    std::unique_ptr<Panel> m_panel;
    Environment m_environment;
    int m_generation = 0;
    std::optional<Resting> m_resting;
    std::shared_ptr<Composition> m_stage;
    bool m_staying = false;
    // The context of the toast's timed steps: they go with the toast.
    QObject m_steps;
};

} // namespace ombrix
