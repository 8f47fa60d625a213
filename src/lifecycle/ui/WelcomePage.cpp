/*
 * Draws the frame shared by every welcome page: the paper fill, an optional backdrop, the content
 * in a margin-bounded column and a centred row of step dots, in which a wide candy dot moves from
 * the previous index to the new one. `setIndex` records the old index and the moment of change,
 * then starts a frame timer that repaints until `animating` turns false. `dotsAt` turns the time
 * elapsed since the change into dot widths and fills through OnboardingMotion::step, and
 * `paintEvent` draws those dots. The column ends in a fixed spacer as tall as the dot row, and
 * content is inserted above it. WelcomeLink is a text-only button with an offset focus ring.
 * WelcomeMenuBar paints a miniature panel strip whose tray geometry it also exposes.
 */
#include "lifecycle/ui/WelcomePage.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/Pixels.h"
#include "design/SymbolIcons.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "lifecycle/OnboardingModel.h"
#include "lifecycle/OnboardingMotion.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// A resting dot is a circle of this height; `kDotWide` is the width of the current step's dot, and
// `kDotGap` separates neighbours.
constexpr qreal kDotHeight = 7;
constexpr qreal kDotWide = OmbTokens::Space::s16 + 2;
constexpr qreal kDotGap = OmbTokens::Space::s8 - 2;
constexpr qreal kDotsBelow = OmbTokens::Space::s20;
// Alpha multiplier for the dot colour when a dot has no candy.
constexpr double kFaintDot = 0.3;
// How far a link's focus ring stands off its text, so that it hides no letter.
constexpr qreal kLinkRingOffX = OmbTokens::Space::s4;
// The ring grows by this offset plus the ring's own width on each side.
constexpr qreal kLinkRingOffY = 2;

// The panel strip: a launcher and one task button at its start, the tray at its end with another program's icon
// beside the app's item.
const QString kLauncherSymbol = QStringLiteral("square.grid.2x2");
// These symbol names, with `kLauncherSymbol`, are handed to SymbolIcons::paint.
const QString kTaskSymbol = QStringLiteral("terminal");
const QString kTraySymbol = QStringLiteral("network");

// Geometry of the panel picture: the sprite cell, item padding, corner radius and rim width, the
// launcher and tray symbol size, strip and tray padding, and the task button's width, inset and
// title-line height.
constexpr qreal kSpriteSide = 16.5;
constexpr qreal kItemPadX = OmbTokens::Space::s8 - 2;
constexpr qreal kItemPadY = 2;
constexpr qreal kItemRadius = 5;
constexpr qreal kItemRim = 1.5;
constexpr qreal kSymbolSide = OmbTokens::TextSize::control + 2;
constexpr qreal kStripPad = OmbTokens::Space::s8;
constexpr qreal kTaskWidth = 72;
constexpr qreal kTaskInset = 3;
constexpr qreal kTaskTitleHeight = 3;
constexpr qreal kTrayPad = OmbTokens::Space::s4;
constexpr qreal kTrayGap = OmbTokens::Space::s8;
// Alpha multiplier for the task button's fill.
constexpr double kTaskFill = 0.5;

QSizeF itemSize() { return {kSpriteSide + 2 * kItemPadX, kSpriteSide + 2 * kItemPadY}; }

// Padding at both ends of the tray, the other program's symbol, a gap, then the app's item.
qreal trayWidth() { return 2 * kTrayPad + kSymbolSide + kTrayGap + itemSize().width(); }

} // namespace

// `m_from` equals `m_index` and `m_changedAt` stays −1, so the first paint shows the current dot
// fully wide with nothing moving. All page times are seconds on `m_clock`, which starts here.
WelcomePage::WelcomePage(int index, QWidget* parent) : QWidget(parent), m_index(index), m_from(index) {
    const QSize size{int(OmbTokens::Window::welcomeWidth), int(OmbTokens::Window::welcomeHeight)};
    setFixedSize(size);
    m_clock.start();
    m_layout = new QVBoxLayout(this);
    const int margin = int(OmbTokens::Window::welcomeMargin);
    m_layout->setContentsMargins(margin, margin, margin, 0);
    m_layout->setSpacing(0);
    // Reserves the dot row at the bottom of the column; content inserted later sits above it.
    m_layout->addSpacing(int(kDotHeight + kDotsBelow));
    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    // The repaint comes before the check, so the last frame is painted at or past the end of the
    // motion before the timer stops.
    connect(m_frames, &QTimer::timeout, this, [this] {
        update();
        if (!animating())
            m_frames->stop();
    });
}

void WelcomePage::setIndex(int index) {
    // Setting the same index restarts nothing. A change made during a slide starts again from the
    // index just left, drawn as a whole dot.
    if (index == m_index)
        return;
    m_from = m_index;
    m_index = index;
    m_changedAt = clock();
    m_frames->start();
    update();
}

void WelcomePage::setContent(QWidget* content) {
    // The old content leaves the layout at once and is deleted later. A null argument only removes
    // it.
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content) {
        content->setParent(this);
        // Index 0 places it above the dot spacer; stretch 1 gives it all the height the spacer
        // leaves.
        m_layout->insertWidget(0, content, 1);
        content->show();
    }
}

void WelcomePage::setBackdrop(Backdrop backdrop) {
    m_backdrop = std::move(backdrop);
    update();
}

QRect WelcomePage::contentArea() const {
    const int margin = int(OmbTokens::Window::welcomeMargin);
    // Mirrors the layout: the margins on three sides, and the bottom edge where the dot row's
    // reserved band begins.
    return QRect(margin, margin, width() - 2 * margin, height() - margin - int(kDotHeight + kDotsBelow));
}

double WelcomePage::clock() const { return double(m_clock.nsecsElapsed()) / 1e9; }

bool WelcomePage::animating() const {
    // False before any change (`m_changedAt` −1) and once the step duration, shorter or longer
    // under reduced motion, has passed.
    return m_changedAt >= 0 &&
           clock() - m_changedAt < OnboardingMotion::stepDuration(KitEnvironment::reduceMotion(this));
}

QList<WelcomePage::Dot> WelcomePage::dotsAt(double seconds) const {
    const double p =
        m_changedAt < 0 ? 1.0 : OnboardingMotion::step(KitEnvironment::reduceMotion(this), seconds - m_changedAt);
    const int count = int(OnboardingModel::allSteps().size());
    QList<double> weights;
    for (int i = 0; i < count; ++i)
        weights.append((i == m_index ? p : 0.0) + (i == m_from && m_from != m_index ? 1 - p : 0.0));
    QList<qreal> widths;
    qreal total = kDotGap * (count - 1);
    for (const double weight : weights) {
        // Width is `kDotHeight` plus the weight's share of the extra width, never narrower than a
        // circle. The fill alone is clamped to 0…1.
        widths.append(std::max(kDotHeight, kDotHeight + (kDotWide - kDotHeight) * weight));
        total += widths.back();
    }
    QList<Dot> dots;
    // The row is centred by its total width: the dot widths plus `count − 1` gaps. It sits
    // `kDotsBelow` above the bottom edge.
    qreal x = (width() - total) / 2;
    const qreal y = height() - kDotsBelow - kDotHeight;
    for (int i = 0; i < count; ++i) {
        dots.append({QRectF(x, y, widths[i], kDotHeight), std::clamp(weights[i], 0.0, 1.0)});
        x += widths[i] + kDotGap;
    }
    return dots;
}

void WelcomePage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
    // Paint order is paper, then backdrop, then dots; child content paints over all three.
    painter.fillRect(rect(), palette.paper.color());
    if (m_backdrop)
        m_backdrop(painter, QRectF(rect()));
    QColor faint = palette.text3.color();
    faint.setAlphaF(float(faint.alphaF() * kFaintDot));
    for (const Dot& dot : dotsAt(clock())) {
        QPainterPath capsule;
        capsule.addRoundedRect(dot.capsule, kDotHeight / 2, kDotHeight / 2);
        // The two fills cross-fade: faint at `1 − candy` opacity under candy at `candy` opacity. A
        // whole dot draws only one of them.
        if (dot.candy < 1) {
            painter.setOpacity(1 - dot.candy);
            painter.fillPath(capsule, faint);
        }
        if (dot.candy > 0) {
            painter.setOpacity(dot.candy);
            painter.fillPath(capsule, Brand::candy(false));
        }
        painter.setOpacity(1);
    }
}

WelcomeLink::WelcomeLink(const QString& title, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setFont(Brand::body(OmbTokens::TextSize::control));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The outline is the link's rectangle grown by the offset plus the ring width on every side,
    // with the key corner radius.
    new NativeFocusRing(this, [](const QWidget& control) {
        const qreal x = kLinkRingOffX + NativeFocusRing::kWidth;
        const qreal y = kLinkRingOffY + NativeFocusRing::kWidth;
        return NativeFocusRing::Outline{QRectF(control.rect()).adjusted(-x, -y, x, y), OmbTokens::Radius::key};
    });
    // An empty action makes the link inert without disconnecting the click.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

QSize WelcomeLink::sizeHint() const {
    const QFontMetricsF metrics(font());
    // Exactly the text's advance and the font's height, rounded up, with no padding; the ring is
    // drawn outside these bounds.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text()))), int(std::ceil(metrics.height())));
}

void WelcomeLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    QColor accent = OmbPalette::of(KitEnvironment::scheme(this)).accent.color();
    // A pressed link dims its accent to 70% alpha.
    if (isDown())
        accent.setAlphaF(0.7f);
    painter.setPen(accent);
    painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
}

WelcomeMenuBar::WelcomeMenuBar(QWidget* parent) : QWidget(parent) {
    // Stretches across its column at the fixed 28-point height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(int(barHeight));
    setAccessibleName(QString());
}

QSize WelcomeMenuBar::sizeHint() const {
    // Launcher symbol, a gap, and the task button at the start, then a gap, the tray and the end
    // padding.
    const qreal start = kStripPad + kSymbolSide + OmbTokens::Space::s12 + kTaskWidth;
    return QSize(int(std::ceil(start + OmbTokens::Space::s16 + trayWidth() + kStripPad)), int(barHeight));
}

QRectF WelcomeMenuBar::tray() const {
    // Vertically centred, and right-aligned against the end padding.
    const qreal height = itemSize().height() + 2 * kTrayPad - 2;
    return QRectF(width() - kStripPad - trayWidth(), (this->height() - height) / 2, trayWidth(), height);
}

QRectF WelcomeMenuBar::appItem() const {
    const QRectF area = tray();
    const QSizeF item = itemSize();
    // Right-aligned inside the tray's padding and centred on the tray's middle.
    return QRectF(QPointF(area.right() - kTrayPad - item.width(), area.center().y() - item.height() / 2), item);
}

void WelcomeMenuBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
    const qreal rim = OmbTokens::Material::pillRimWidth;
    QPainterPath strip;
    strip.addRoundedRect(QRectF(rect()), OmbTokens::Radius::key, OmbTokens::Radius::key);
    painter.fillPath(strip, palette.card.color());
    QPainterPath inside;
    // The rim path is inset by half the rim width, so the stroke lies wholly inside the filled
    // strip.
    inside.addRoundedRect(QRectF(rect()).adjusted(rim / 2, rim / 2, -rim / 2, -rim / 2), OmbTokens::Radius::key,
                          OmbTokens::Radius::key);
    painter.strokePath(inside, QPen(palette.line.color(), rim));

    const qreal middle = height() / 2.0;
    const QColor faint = palette.text3.color();
    const QRectF launcher(kStripPad, middle - kSymbolSide / 2, kSymbolSide, kSymbolSide);
    SymbolIcons::paint(painter, launcher, kLauncherSymbol, faint, SymbolIcons::Weight::medium);

    // One program's button in the task list: its icon and a line for its title.
    const qreal taskHeight = height() - 2 * (kTrayPad + kTaskInset);
    const QRectF task(launcher.right() + OmbTokens::Space::s12, middle - taskHeight / 2, kTaskWidth, taskHeight);
    QColor taskFill = palette.line.color();
    taskFill.setAlphaF(float(taskFill.alphaF() * kTaskFill));
    QPainterPath button;
    button.addRoundedRect(task, kItemRadius, kItemRadius);
    painter.fillPath(button, taskFill);
    const qreal small = OmbTokens::TextSize::detail;
    const QRectF taskIcon(task.left() + kTrayPad + 2, middle - small / 2, small, small);
    SymbolIcons::paint(painter, taskIcon, kTaskSymbol, faint, SymbolIcons::Weight::medium);
    // The title line runs from just past the icon to short of the button's right edge.
    const QRectF title(taskIcon.right() + kTrayPad + 2, middle - kTaskTitleHeight / 2,
                       task.right() - taskIcon.right() - 3 * kTrayPad - 4, kTaskTitleHeight);
    QPainterPath titleLine;
    titleLine.addRoundedRect(title, kTaskTitleHeight / 2, kTaskTitleHeight / 2);
    painter.fillPath(titleLine, faint);

    // The tray: a sunken well at the end of the strip, another program's icon, then the app's item.
    const QRectF well = tray();
    QPainterPath wellShape;
    wellShape.addRoundedRect(well, kItemRadius, kItemRadius);
    painter.fillPath(wellShape, palette.paper.color());
    const QRectF other(well.left() + kTrayPad, middle - kSymbolSide / 2, kSymbolSide, kSymbolSide);
    SymbolIcons::paint(painter, other, kTraySymbol, faint, SymbolIcons::Weight::medium);

    const QRectF item = appItem();
    // The ratio is never taken below 1.
    const qreal scale = std::max<qreal>(1, devicePixelRatioF());
    // Three device pixels per sprite cell at twice the size keeps the pixel art sharp.
    if (const auto sprite = Pixels::image(Pixels::calm(), palette.text.color(), int(std::ceil(1.5 * scale)))) {
        painter.save();
        // Smoothing is off while the image is scaled into the 16.5-point cell, so cells keep hard
        // edges. `save`/`restore` limit that to the sprite.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(
            QRectF(item.center() - QPointF(kSpriteSide / 2, kSpriteSide / 2), QSizeF(kSpriteSide, kSpriteSide)),
            *sprite);
        painter.restore();
        QPainterPath frame;
        // Inset by half the rim, so the frame's stroke stays inside the item.
        frame.addRoundedRect(item.adjusted(kItemRim / 2, kItemRim / 2, -kItemRim / 2, -kItemRim / 2), kItemRadius,
                             kItemRadius);
        painter.strokePath(frame, QPen(QBrush(Brand::candy(false)), kItemRim));
    }
}

} // namespace ombrix
