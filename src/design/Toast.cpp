#include "design/Toast.h"

#include "design/OmbTokens.h"
#include "design/OneLine.h"
#include "design/Pixels.h"
#include "design/TitleFont.h"
#include "design/ToastPainter.h"
#include "platform/DesktopAppearance.h"
#include "platform/PanelSide.h"
#include "platform/StatusAnchor.h"

#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

using Property = ToastLayer::Property;
using Timing = ToastAnimation::Timing;
namespace Motion = OmbTokens::Motion;

constexpr double kCaptionSize = 11.5;
constexpr double kSpriteGap = 11;     // between the sprite's square and the text
constexpr double kButtonPadding = 11; // each side of the action label
constexpr double kButtonHeight = 26;
constexpr double kButtonInset = 13; // right inset of the pill with a button
constexpr double kPlainInset = 20;  // right inset of the pill without one
constexpr double kTitleDrop = 10;   // how far the title's baseline sits below the block's middle
constexpr double kCaptionGap = 6;   // from the title's baseline down to the caption's cap line
constexpr double kSpriteFromScale = 0.2;
constexpr OmbSpring kSpritePop{18, 0.42};
constexpr double kSpriteDelay = 0.06;
constexpr double kLetterDelay = 0.07;
constexpr double kLetterFade = 0.1;
constexpr double kLetterSlide = 0.14;
constexpr double kLetterFromY = 6;
constexpr double kCaptionRise = 0.24;
constexpr double kCaptionFromY = 3;
constexpr double kExitY = 8;
constexpr double kPillGap = 6;     // between the status item and the pill's near edge
constexpr double kScreenInset = 8; // the pill keeps this far from both edges of the screen's free area
constexpr double kOrderOutDelay = 0.25;
// The band around the pill that a toast covers too: the pill slides in from 12 points away, shrunk, and leaves 8
// points the other way.
constexpr double kBand = 14;
// Text wider than this is not drawn past it: a title or caption of thousands of characters makes a long toast,
// never an image too large to make or to show.
constexpr double kMaxTextWidth = 2048;
// The raster engine draws no farther than this many pixels in either direction: a bitmap larger than that cannot
// be made.
constexpr double kMaxBitmapSide = 32767;

bool drawable(double pixelsWide, double pixelsHigh) {
    return pixelsWide >= 1 && pixelsHigh >= 1 && pixelsWide <= kMaxBitmapSide && pixelsHigh <= kMaxBitmapSide;
}

// Fonts with a fractional point size are resolved against a device of 72 dots per inch, where a point is one
// pixel, so a size in points is the same number of pixels on every screen.
constexpr int kPointDotsPerMeter = 2835;

QImage pointImage(const QSize& size) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (!image.isNull()) {
        image.setDotsPerMeterX(kPointDotsPerMeter);
        image.setDotsPerMeterY(kPointDotsPerMeter);
        image.fill(Qt::transparent);
    }
    return image;
}

const QPaintDevice* pointDevice() {
    static const QImage device = pointImage(QSize(1, 1));
    return &device;
}

const QFont& captionFont() {
    static const QFont font = [] {
        // No rounded design on this desktop: the plain system font.
        QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        f.setPointSizeF(kCaptionSize);
        f.setWeight(QFont::DemiBold);
        return f;
    }();
    return font;
}

double capHeight() { return QFontMetricsF(captionFont(), pointDevice()).capHeight(); }

double roundAway(double value) { return std::round(value); }

struct TextBitmap {
    QImage image;
    double width = 0;
    double height = 0;
    double descent = 0; // rounded up
};

// The text on one line, drawn with its baseline `descent` above the bottom, `k` pixels per point.
std::optional<TextBitmap> textBitmap(const QString& text, QFont font, const QColor& ink, double k, bool smooth) {
    if (!smooth)
        font.setStyleStrategy(QFont::NoAntialias);
    QTextLayout layout(text, font, pointDevice());
    QTextLine line = layOutOneLine(layout);
    if (!line.isValid())
        return std::nullopt;

    TextBitmap bitmap;
    bitmap.width = std::min(std::ceil(line.naturalTextWidth()) + 1, kMaxTextWidth);
    bitmap.descent = std::ceil(line.descent());
    bitmap.height = std::ceil(line.ascent()) + bitmap.descent;
    const double pixelsWide = std::ceil(k * bitmap.width);
    const double pixelsHigh = std::ceil(k * bitmap.height);
    if (!drawable(pixelsWide, pixelsHigh))
        return std::nullopt;
    bitmap.image = pointImage(QSize(int(pixelsWide), int(pixelsHigh)));
    if (bitmap.image.isNull())
        return std::nullopt;
    QPainter painter(&bitmap.image);
    painter.setRenderHint(QPainter::Antialiasing, smooth);
    painter.setRenderHint(QPainter::TextAntialiasing, smooth);
    painter.scale(k, k);
    painter.setPen(ink);
    // The layout's origin is its top; the baseline belongs `descent` above the bottom edge.
    layout.draw(&painter, QPointF(0, bitmap.height - bitmap.descent - line.ascent()));
    return bitmap;
}

ToastLayer bitmapLayer(const TextBitmap& bitmap, const QPointF& origin, double k, bool nearest) {
    ToastLayer layer;
    layer.frame = QRectF(origin, QSizeF(bitmap.width, bitmap.height));
    layer.contents = bitmap.image;
    layer.contentsScale = k;
    layer.nearest = nearest;
    return layer;
}

bool whitespaceOnly(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isSpace(); });
}

} // namespace

QColor Toast::calmInk() { return OmbTokens::dark.calm.color(); }
QColor Toast::soonInk() { return OmbTokens::dark.soon.color(); }
QColor Toast::outInk() { return OmbTokens::dark.out.color(); }

bool Toast::Composition::animatingAt(double time) const {
    if (stage.animatingAt(time) || sprite.animatingAt(time) || caption.animatingAt(time))
        return true;
    return std::any_of(letters.cbegin(), letters.cend(),
                       [time](const ToastLayer& letter) { return letter.animatingAt(time); });
}

Toast::Composition Toast::compose(const Style& style, double scale) {
    const double s = scale;
    const QColor ink = OmbTokens::dark.text.color();
    const QColor captionInk = OmbTokens::dark.text2.color();

    // 1. The title, placed on one line.
    const QList<TitleFont::Letter> letters = TitleFont::letters(style.title);
    const TitleFont::Line line = TitleFont::line(letters);
    const double titleWidth = std::min(std::ceil(line.width()), kMaxTextWidth);

    // 2-3. Caption and action label.
    const auto caption = textBitmap(style.caption, captionFont(), captionInk, s, true);
    std::optional<TextBitmap> action;
    if (style.action)
        action = textBitmap(*style.action, captionFont(), OmbTokens::House::ink.color(), s, true);
    const double buttonWidth = action ? action->width + 2 * kButtonPadding : 0;
    const double rightInset = action ? kButtonInset : kPlainInset;

    // 4-6. Widths.
    const double contentWidth = caption ? std::max(titleWidth, caption->width) : std::max(titleWidth, 0.0);
    const double side = 2 * double(style.sprite.size());
    const double inset = (height - side) * 0.5;
    const double textX = inset + side + kSpriteGap;
    const double pillWidth = textX + contentWidth + (action ? buttonWidth + kSpriteGap : 0) + rightInset;

    Composition composition;
    composition.size = QSizeF(pillWidth + 2 * margin, height + 2 * margin);

    // 7-8. The stage scales about the middle of the pill's top edge; the pill fills it.
    composition.stage.frame = QRectF(margin, margin, pillWidth, height);
    composition.stage.anchor = QPointF(0.5, 1);
    composition.fill = OmbTokens::House::pill.color();
    composition.rim = OmbTokens::House::pillRim.color();
    composition.rimWidth = OmbTokens::Material::pillRimWidth;
    composition.radius = height / 2;

    // 9. The sprite, centred in the square at the pill's left end, its cells blown up without smoothing.
    composition.sprite.frame = QRectF(inset, height / 2 - side / 2, side, side);
    composition.sprite.nearest = true;
    if (auto image = Pixels::image(style.sprite, style.spriteInk, 1))
        composition.sprite.contents = *image;

    // 10-12. Letters on the title's baseline.
    const double caps = capHeight();
    const double baseline = roundAway((roundAway(caps) + OmbTokens::PixelSize::title + height) * 0.5 - kTitleDrop);
    const QHash<int, qreal> positions = TitleFont::positions(line);
    for (const TitleFont::Letter& letter : letters) {
        if (whitespaceOnly(letter.text))
            continue;
        const double x =
            positions.contains(letter.offset) ? positions.value(letter.offset) : line.offsetForIndex(letter.offset);
        if (x >= kMaxTextWidth)
            break;
        // Pixel letters are drawn at the screen's scale and stay sharp; fallback letters are drawn at 1 and
        // blown up, so they keep a pixel look beside them.
        const double k = letter.silkscreen ? s : 1;
        const auto bitmap = textBitmap(letter.text, letter.font, ink, k, false);
        if (!bitmap)
            continue;
        composition.letters.append(
            bitmapLayer(*bitmap, QPointF(textX + roundAway(x), baseline - bitmap->descent), k, true));
    }

    // 13. The caption under the title.
    if (caption) {
        composition.caption = bitmapLayer(
            *caption, QPointF(textX, baseline - kCaptionGap - roundAway(caps) - caption->descent), s, false);
        composition.captionInPill = true;
    }

    // 14. The action button at the right end, vertically centred.
    if (action) {
        Button button;
        const double top = roundAway((height - kButtonHeight) * 0.5);
        button.frame = QRectF(pillWidth - kButtonInset - buttonWidth, top, buttonWidth, kButtonHeight);
        button.radius = kButtonHeight / 2;
        for (const OmbColor& colour : OmbTokens::Candy::stops())
            button.colours.append(colour.color());
        button.label = bitmapLayer(
            *action, QPointF(kButtonPadding, roundAway((kButtonHeight - caps) * 0.5) - action->descent), s, false);
        composition.button = button;
    }
    return composition;
}

void Toast::arrive(Composition& composition, double time, bool reduceMotion) {
    if (reduceMotion) {
        composition.stage.add(Property::opacity, ToastAnimation::basic(0, 1, time, Motion::reduced, Timing::easeOut));
        return;
    }
    ToastLayer& stage = composition.stage;
    stage.add(Property::scale, ToastAnimation::springing(Motion::arrival, Motion::arrivalFromScale, 1, time));
    stage.add(Property::translationY, ToastAnimation::springing(Motion::arrival, Motion::arrivalFromY, 0, time));
    stage.add(Property::opacity, ToastAnimation::basic(0, 1, time, Motion::fade, Timing::easeOut));
    composition.sprite.add(Property::scale,
                           ToastAnimation::springing(kSpritePop, kSpriteFromScale, 1, time + kSpriteDelay));
    for (qsizetype i = 0; i < composition.letters.size(); ++i) {
        const double begin = time + kLetterDelay + double(i) * Motion::stagger;
        composition.letters[i].add(Property::opacity, ToastAnimation::basic(0, 1, begin, kLetterFade, Timing::easeOut));
        composition.letters[i].add(Property::translationY,
                                   ToastAnimation::basic(kLetterFromY, 0, begin, kLetterSlide, Timing::easeOut));
    }
    const double captionBegin = time + kLetterDelay + double(composition.letters.size()) * Motion::stagger;
    composition.caption.add(Property::opacity,
                            ToastAnimation::basic(0, 1, captionBegin, kCaptionRise, Timing::easeOut));
    composition.caption.add(Property::translationY,
                            ToastAnimation::basic(kCaptionFromY, 0, captionBegin, kCaptionRise, Timing::easeOut));
}

void Toast::leave(ToastLayer& stage, double time, bool reduceMotion) {
    const double duration = Motion::exitDuration;
    if (reduceMotion) {
        stage.add(Property::opacity, ToastAnimation::basic(1, 0, time, duration, Timing::easeIn));
        stage.opacity = 0;
        return;
    }
    stage.add(Property::scale, ToastAnimation::basic(1, Motion::exitScale, time, duration, Timing::easeIn));
    stage.add(Property::translationY, ToastAnimation::basic(0, kExitY, time, duration, Timing::easeIn));
    stage.add(Property::opacity, ToastAnimation::basic(1, 0, time, duration, Timing::easeIn));
    // Out of sight once the exit has run.
    stage.scale = Motion::exitScale;
    stage.translationY = kExitY;
    stage.opacity = 0;
}

std::optional<QImage> Toast::renderAt(const Composition& composition, double time, double scale) {
    const double wide = std::ceil(composition.size.width() * scale);
    const double high = std::ceil(composition.size.height() * scale);
    if (!(scale > 0) || !drawable(wide, high))
        return std::nullopt;
    QImage image(QSize(int(wide), int(high)), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return std::nullopt;
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(scale, scale);
    ToastPainter::paint(painter, composition, time, scale);
    painter.end();
    return image;
}

std::optional<QImage> Toast::render(const Style& style, double scale) {
    const Composition composition = compose(style, scale);
    // No animation is added, so any time shows the toast at rest.
    return renderAt(composition, 0, scale);
}

// ---- The toast on screen ----

double Toast::mediaTime() {
    static const QElapsedTimer clock = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return double(clock.nsecsElapsed()) / 1e9;
}

Toast::Environment Toast::Environment::system(const DesktopAppearance& appearance) {
    Environment environment;
    environment.now = &Toast::mediaTime;
    environment.after = [](double seconds, const QObject* context, std::function<void()> step) {
        QTimer::singleShot(std::chrono::milliseconds(qint64(std::llround(seconds * 1000))), context, std::move(step));
    };
    const QPointer<const DesktopAppearance> reader(&appearance);
    environment.reduceMotion = [reader] { return reader && reader->reducedMotion(); };
    environment.anchor = [] { return StatusAnchor::shared().rect(ScreenAreas::read()); };
    return environment;
}

Toast::Toast(std::unique_ptr<Panel> panel, Environment environment)
    : m_panel(std::move(panel)), m_environment(std::move(environment)) {}

Toast::~Toast() = default;

QRectF Toast::place(const QSizeF& size, const QRectF& anchor, const std::optional<Screen>& screen) {
    double x = roundAway(anchor.center().x() - size.width() * 0.5);
    if (!screen) {
        // The pill's top edge lies a little below the status item's bottom edge.
        return QRectF(QPointF(x, anchor.bottom() + kPillGap - margin), size);
    }
    // On the panel's side of the item: under an item at the top of its screen, above one at the bottom, the pill
    // inside the screen's free area either way.
    const QRectF free = screen->available.isEmpty() ? screen->frame : screen->available;
    const PanelSide::Screen sides{screen->frame, free};
    const QRectF room = PanelSide::room(anchor, sides, kPillGap);
    const double pillTop = PanelSide::sideOf(anchor, sides) == PanelSide::Side::below
                               ? room.top()
                               : std::max(room.top(), room.bottom() - height);
    x = std::max(x, free.left() - margin + kScreenInset);
    // The right-hand limit wins when both cannot hold.
    x = std::min(x, free.right() - size.width() + margin - kScreenInset);
    return QRectF(QPointF(x, pillTop - margin), size);
}

QRectF Toast::footprint(const QRectF& frame, const QRectF& anchor, const std::optional<Screen>& screen) {
    const QRectF pill(margin, margin, frame.width() - 2 * margin, height);
    const QRectF band = pill.adjusted(-kBand, -kBand, kBand, kBand);
    if (!screen)
        return band;
    const QRectF free = screen->available.isEmpty() ? screen->frame : screen->available;
    // The room the toast was placed in, up to the anchor's edge: inside the free area, off the icon.
    const QRectF room = PanelSide::room(anchor, PanelSide::Screen{screen->frame, free});
    return band.intersected(room.translated(-frame.topLeft()));
}

void Toast::show(const Style& style, std::optional<QRectF> anchor, std::function<void()> press,
                 std::optional<QList<Screen>> screens) {
    const QRectF under = anchor ? *anchor : (m_environment.anchor ? m_environment.anchor() : QRectF());
    const bool stays = style.action.has_value() && bool(press);
    if (stays)
        m_resting = Resting{style, under, press};
    const int generation = ++m_generation;
    const bool reduceMotion = m_environment.reduceMotion && m_environment.reduceMotion();

    std::optional<Screen> held;
    double scale = m_panel->ownScale();
    for (const Screen& screen : screens ? *screens : m_panel->screens()) {
        // A click point or a screen corner is an anchor without area: it counts for the screen that holds it.
        if (screen.frame.intersects(under) || (under.isEmpty() && screen.frame.contains(under.topLeft()))) {
            held = screen;
            scale = screen.scale;
            break;
        }
    }

    auto composition = std::make_shared<Composition>(compose(style, scale));
    const QRectF frame = place(composition->size, under, held);
    m_panel->present(frame, composition, footprint(frame, under, held));
    m_stage = composition;
    m_staying = stays;

    const QRectF pill(margin, margin, composition->size.width() - 2 * margin, height);
    if (stays) {
        // The panel, and with it this handler, lives no longer than the toast.
        m_panel->setPress(pill, [this, press] {
            dismiss();
            press();
        });
    } else {
        m_panel->setPress(pill, {});
    }
    m_panel->orderFront();
    arrive(*composition, m_environment.now(), reduceMotion);
    m_panel->animate();

    if (stays)
        return;
    m_environment.after(hold, &m_steps, [this, generation, reduceMotion] { holdStep(generation, reduceMotion); });
}

void Toast::holdStep(int generation, bool reduceMotion) {
    if (generation != m_generation || !m_stage)
        return;
    leave(m_stage->stage, m_environment.now(), reduceMotion);
    m_panel->animate();
    m_environment.after(kOrderOutDelay, &m_steps, [this, generation] { orderOutStep(generation, true); });
}

void Toast::orderOutStep(int generation, bool showResting) {
    if (generation != m_generation)
        return;
    m_panel->orderOut();
    if (showResting && m_resting) {
        const Resting resting = *m_resting;
        show(resting.style, resting.anchor, resting.press);
    }
}

void Toast::dismiss() {
    m_resting.reset();
    if (!m_staying || !m_stage)
        return;
    m_staying = false;
    const int generation = ++m_generation;
    m_panel->setPress(QRectF(), {});
    const bool reduceMotion = m_environment.reduceMotion && m_environment.reduceMotion();
    leave(m_stage->stage, m_environment.now(), reduceMotion);
    m_panel->animate();
    m_environment.after(kOrderOutDelay, &m_steps, [this, generation] { orderOutStep(generation, false); });
}

} // namespace ombrix
