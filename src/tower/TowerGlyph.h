#pragma once

#include "design/Pixels.h"
#include "platform/ColorScheme.h"
#include "tower/TowerFrame.h"
#include "watch/WaitingFrame.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

namespace ombrix {

// What the status item shows: the pixel sprite of the agents' tone, followed by the clock time the engine gives
// or, when sessions ask for the user, by their count in orange; a faded look for a reading that no longer says
// anything; the tooltip and the label read out by assistive tools. A plain value, computed afresh from the
// latest tower and waiting frames on every call.
struct TowerGlyph {
    // Where the image stands: alone, or before the title.
    enum class Position { imageOnly, imageLeading };
    // The title's weight and colour: the clock in the tray's ink, the count in the palette's orange and bolder.
    enum class TitleStyle { clock, count };

    // Sprites are drawn at three pixels a cell and shown at half that size: 33 pixels make 16.5 points.
    static constexpr int kScale = 3;
    static constexpr qreal kImagePixelRatio = 2;

    Pixels::Sprite sprite;
    Position position = Position::imageOnly;
    QString titleText; // empty, or a space and the clock time, or a space and the count
    TitleStyle titleStyle = TitleStyle::clock;
    bool dimmed = false;
    QString toolTip;
    QString accessibilityLabel;

    friend bool operator==(const TowerGlyph&, const TowerGlyph&) = default;

    // The sprite of a tone: "soon", "out" and "waiting" have their own, any other tone is calm.
    static const Pixels::Sprite& spriteOf(const QString& tone);
    // A sprite drawn in one ink at three pixels a cell, for a 16.5-point image; none when no image can be made.
    static std::optional<QImage> image(const Pixels::Sprite& sprite, const QColor& ink);
    static std::optional<QImage> image(const QString& tone, const QColor& ink) { return image(spriteOf(tone), ink); }
    // A space and the time of day of the clock moment (epoch ms); empty without one.
    static QString title(std::optional<double> clock, const QString& locale);
    // A space and the number.
    static QString count(qint64 n);

    // The glyph for the latest frames at `now` (epoch ms).
    static TowerGlyph of(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, double now, bool french,
                         const QString& locale);

    // Trays cannot tint a template image, so the ink follows the desktop's appearance: the brand ink on a light
    // one, the dark palette's text on a dark one.
    static QColor ink(ColorScheme scheme);
    // The title's colour: the ink for the clock, the palette's orange for the count.
    static QColor titleColor(TitleStyle style, ColorScheme scheme);
    // The status item's button, as the shell provides it.
    class Button {
    public:
        virtual ~Button() = default;
        virtual void setImage(const std::optional<QImage>& image) = 0;
        virtual void setImagePosition(Position position) = 0;
        virtual void setTitle(const QString& title, TitleStyle style) = 0;
        virtual void setDimmed(bool dimmed) = 0;
        virtual void setToolTip(const QString& toolTip) = 0;
        virtual void setAccessibilityLabel(const QString& label) = 0;
    };
    // Sets the button from the latest frames: image, image position, title, dimmed flag, tooltip and label, in
    // that order.
    static void apply(const std::optional<TowerFrame>& frame, const WaitingFrame& waiting, Button& button, double now,
                      bool french, const QString& locale, ColorScheme scheme);
};

} // namespace ombrix
