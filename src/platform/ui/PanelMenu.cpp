#include "platform/ui/PanelMenu.h"

#include "platform/PanelSide.h"
#include "platform/SwayWorkAreas.h"
#include "platform/ui/UnseenPicture.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyleOptionMenuItem>
#include <QTimer>
#include <QWheelEvent>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>

namespace ombrix {

namespace {

// The application's style, except that menus scroll instead of spilling into more columns.
class ScrollingMenuStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        if (hint == SH_Menu_Scrollable)
            return 1;
        // The menu keeps the height it was placed at; it does not grow over the panel to show more.
        if (hint == SH_Menu_FillScreenWithScroll)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }

    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const int base = QProxyStyle::pixelMetric(metric, option, widget);
        // Qt scrolls a menu shorter than its screen down by growing it toward the screen's top edge, as far as this
        // margin lets it, and starts its content over at the top. Beside a panel that reserves no strip of the
        // screen (trayer), or where the free part is the compositor's (sway), the menu stands below the panel: it
        // would grow over the panel, and put back in its place it loses what it scrolled, so that neither the wheel
        // nor the scroller moves it. Kept from the edges as far as it stands, the menu scrolls its content.
        if (metric == PM_MenuDesktopFrameWidth) {
            if (const auto* menu = qobject_cast<const PanelMenu*>(widget)) {
                if (const std::optional<int> margin = menu->screenMargin())
                    return std::max(base, *margin);
            }
        }
        return base;
    }
};

QStyle* scrollingStyle() {
    // One for every menu of the process, made on first use and kept with the application.
    static QStyle* const style = [] {
        auto* made = new ScrollingMenuStyle;
        made->setParent(QApplication::instance());
        return made;
    }();
    return style;
}

// Renders one item as the style draws it, on a blank image of the item's size.
QImage drawn(const QStyle* style, const QStyleOptionMenuItem& option, const QWidget* menu) {
    QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    style->drawControl(QStyle::CE_MenuItem, &option, &painter, menu);
    return image;
}

// Qt's scroller takes the pointer anywhere above or below a scrolling menu, inside its width, for the pointer on
// its arrow there, and scrolls while it stays: a move, a press or a release there would scroll the menu instead of
// closing it or doing nothing. The pointer resting on the icon under a menu opened above a bottom panel would scroll
// it to its end, and so would the release of the click that opened it (a tap gives the press and the release
// together, and the release reaches the menu once it holds the pointer); a second click on the icon would scroll it
// instead of closing it. Above or below the menu, the pointer is only outside it, as beside it: `handle` is given
// the event moved beside the menu at the same height. (Qt reads the position from the global one.)
template <typename Handle>
void asBeside(QWidget& menu, QMouseEvent* event, const Handle& handle) {
    const QPointF at = event->position();
    if (at.y() >= 0 && at.y() < menu.height()) {
        handle(event);
        return;
    }
    const QPointF beside(-1, at.y());
    QMouseEvent outside(event->type(), beside, beside, QPointF(menu.mapToGlobal(beside.toPoint())), event->button(),
                        event->buttons(), event->modifiers(), event->pointingDevice());
    outside.setTimestamp(event->timestamp());
    handle(&outside);
    event->setAccepted(outside.isAccepted());
}

} // namespace

PanelMenu::PanelMenu(QWidget* parent) : QMenu(parent) {
    scrollInOneColumn(this);
    // sway's answer may come while the menu shows, opened before it knew of a bar.
    connect(&SwayWorkAreas::shared(), &SwayWorkAreas::changed, this, [this] {
        if (!isVisible() || !m_anchor)
            return;
        m_screens = ScreenAreas::read();
        refit();
    });
}

PanelMenu::~PanelMenu() = default;

void PanelMenu::scrollInOneColumn(QMenu* menu) { menu->setStyle(scrollingStyle()); }

std::optional<QRect> PanelMenu::place(const QSize& size) const {
    if (!m_anchor)
        return std::nullopt;
    const std::optional<ScreenAreas::Screen> screen = m_screens.holding(*m_anchor);
    if (!screen)
        return std::nullopt;
    const QRectF placed = PanelSide::place(QSizeF(size), m_anchor->left(), *m_anchor, screen->sides);
    // Whole pixels inside the room: rounding outward could reach over the icon or off the work area.
    const int left = int(std::ceil(placed.left()));
    const int top = int(std::ceil(placed.top()));
    const int bottom = int(std::floor(placed.bottom()));
    return QRect(left, top, size.width(), std::max(0, bottom - top));
}

void PanelMenu::popupBeside(const QRectF& anchor, const ScreenAreas& screens) {
    m_anchor = anchor;
    m_screens = screens;
    popupPlaced();
}

void PanelMenu::popupBeside(const QRectF& anchor) { popupBeside(anchor, ScreenAreas::read()); }

void PanelMenu::popupPlaced() {
    m_placed.reset();
    m_placing = true;
    // Qt builds the content (aboutToShow), asks the size hint, where the placement is made, and shows the menu; the
    // point only picks the screen: the pixel that holds the anchor's centre, which for a clicked pixel in a monitor's
    // last column is that monitor's, not the first of the next one where rounding would take it.
    const QPointF centre = m_anchor->center();
    popup(QPoint(int(std::floor(centre.x())), int(std::floor(centre.y()))));
    m_placing = false;
}

void PanelMenu::refit() {
    // Not while a popup of ours is laid out: the opening places the menu itself.
    if (!isVisible() || !m_anchor || m_placing)
        return;
    const QSize size = wholeSize();
    const std::optional<QRect> placed = place(size);
    if (!placed)
        return;
    if (scrolls(size, *placed) != m_scrolling) {
        // Whether the menu scrolls is decided when it pops up; Qt decides again for an open menu only in a new
        // popup, which for a shown menu only lays it out (it is shown already). Its own signals stay quiet: this is
        // no new opening.
        const QSignalBlocker quiet(this);
        popupPlaced();
    }
    setGeometry(*placed);
}

QSize PanelMenu::wholeSize() const {
    QSize size = QMenu::sizeHint();
    // Qt measures the content where it stands: scrolled, the menu's first entry stands above its usual place, and
    // the hint is short by as much.
    QStyleOption option;
    option.initFrom(this);
    const int top = style()->pixelMetric(QStyle::PM_MenuVMargin, &option, this) +
                    style()->pixelMetric(QStyle::PM_MenuPanelWidth, &option, this) + contentsMargins().top();
    for (QAction* action : actions()) {
        const QRect geometry = actionGeometry(action);
        if (!geometry.isNull()) {
            size.rheight() += top - geometry.top();
            break;
        }
    }
    return size;
}

void PanelMenu::prepare() {
    if (isVisible())
        return;
    ensurePolished();
    // The opening sizes and places the menu again; this size is only the picture's.
    resize(QMenu::sizeHint());
    UnseenPicture::draw(*this);
}

QSize PanelMenu::sizeHint() const {
    if (!m_placing && isVisible() && m_anchor) {
        // Qt sizes the open menu to its hint whenever an entry changes: the size it is placed at, so that its window
        // never shows taller than the room (see resizeEvent).
        if (const std::optional<QRect> placed = place(wholeSize()))
            return placed->size();
    }
    const QSize size = QMenu::sizeHint();
    if (!m_placing)
        return size;
    m_placed = place(size);
    m_scrolling = m_placed && scrolls(size, *m_placed);
    if (!m_scrolling)
        return size;
    // Qt turns a menu's scroller on only when the menu is taller than its whole screen; a menu taller than the
    // room beside the panel but not than the screen would otherwise be cut, not scroll. Asked during the popup, the
    // hint says "taller than the screen"; the menu is then laid at its placement when it shows.
    const std::optional<ScreenAreas::Screen> screen = m_screens.holding(*m_anchor);
    return QSize(size.width(), int(screen ? std::ceil(screen->sides.frame.height()) : size.height()) + 1);
}

std::optional<int> PanelMenu::screenMargin() const {
    // Not while Qt lays out a popup of ours, which the menu places itself.
    if (!isVisible() || !m_anchor || !m_scrolling || m_placing)
        return std::nullopt;
    const QScreen* shown = screen();
    if (!shown)
        return std::nullopt;
    // The whole screen: Qt reads either it or its available part, as the desktop's theme says, and the whole screen
    // holds the available part.
    const QRect whole = shown->geometry();
    const QRect at = geometry();
    return std::max({0, at.top() - whole.top(), whole.bottom() - at.bottom()});
}

void PanelMenu::showEvent(QShowEvent* event) {
    QMenu::showEvent(event);
    // Shown, not yet mapped: the window appears where the rule puts it, never first where Qt's own rule did.
    if (m_placed)
        setGeometry(*m_placed);
}

void PanelMenu::hideEvent(QHideEvent* event) {
    m_placed.reset();
    // Each opening says where it opens; one that does not (a picture's) is not placed by the panel's rule. The next
    // opening reads the screens afresh.
    m_anchor.reset();
    m_screens = {};
    QMenu::hideEvent(event);
    // Not while Qt is still closing the popup.
    QTimer::singleShot(0, this, &PanelMenu::releaseWindow);
}

void PanelMenu::resizeEvent(QResizeEvent* event) {
    QMenu::resizeEvent(event);
    // Qt sizes the open menu anew by itself whenever an entry changes (a row's new text), where the menu stands:
    // above a bottom panel, a menu grown taller would reach over the panel.
    refit();
}

void PanelMenu::moveEvent(QMoveEvent* event) {
    QMenu::moveEvent(event);
    // The window system may answer a request of before the last placement, or keep the window off an edge.
    refit();
}

void PanelMenu::mousePressEvent(QMouseEvent* event) {
    asBeside(*this, event, [this](QMouseEvent* given) { QMenu::mousePressEvent(given); });
}

void PanelMenu::mouseReleaseEvent(QMouseEvent* event) {
    asBeside(*this, event, [this](QMouseEvent* given) { QMenu::mouseReleaseEvent(given); });
}

void PanelMenu::mouseMoveEvent(QMouseEvent* event) {
    asBeside(*this, event, [this](QMouseEvent* given) { QMenu::mouseMoveEvent(given); });
}

void PanelMenu::keyPressEvent(QKeyEvent* event) {
    const QPointer<QAction> before = activeAction();
    QMenu::keyPressEvent(event);
    // Qt's keys choose rows they do not always scroll to: Up with no row chosen picks the last one and Down the first
    // wherever the menu stands, and a key pressed on a row the arrow took out of sight picks its neighbour, out of
    // sight too. What the keys choose is what Return runs: it shows.
    QAction* chosen = activeAction();
    if (isVisible() && chosen && chosen != before)
        reveal(chosen);
}

void PanelMenu::wheelEvent(QWheelEvent* event) {
    QMenu::wheelEvent(event);
    // The rows move under a pointer that stays where it was: the row chosen is the one under it, as the pointer's
    // next move would choose it, not one the wheel took out of sight, which Return would run unseen.
    const QPointF at = event->position();
    QMouseEvent moved(QEvent::MouseMove, at, at, event->globalPosition(), Qt::NoButton, event->buttons(),
                      event->modifiers(), event->pointingDevice());
    mouseMoveEvent(&moved);
}

void PanelMenu::reveal(QAction* action) {
    QStyleOption option;
    option.initFrom(this);
    const int arrow = style()->pixelMetric(QStyle::PM_MenuScrollerHeight, &option, this);
    // Where rows show whole whatever the menu's arrows: a menu scrolled to its end shows no arrow there, and goes no
    // further.
    const QRect clear = rect().adjusted(0, arrow, 0, -arrow);
    // A notch of the wheel scrolls by a row at most: as many notches as rows reach any of them.
    for (qsizetype notch = 0; notch <= actions().size(); ++notch) {
        const QRect row = actionGeometry(action);
        const bool above = row.top() < clear.top();
        if (row.isNull() || (!above && row.bottom() <= clear.bottom()))
            return;
        const QPointF middle = QRectF(rect()).center();
        QWheelEvent wheel(middle, mapToGlobal(middle), QPoint(), QPoint(0, above ? QWheelEvent::DefaultDeltasPerStep
                                                                                : -QWheelEvent::DefaultDeltasPerStep),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QMenu::wheelEvent(&wheel);
        if (actionGeometry(action) == row)
            return;
    }
}

void PanelMenu::releaseWindow() {
    // The menu is closed far longer than it is open: its window and the shared-memory picture behind it go, and
    // the next opening makes them again, as the first one did. A closed popup may already count as not created
    // while it still holds both, so the window itself is what is asked for.
    if (!isVisible() && windowHandle())
        destroy();
}

std::optional<double> PanelMenu::plainTitleX() {
    QAction* plain = nullptr;
    for (QAction* action : actions()) {
        if (!action->isSeparator() && action->isVisible() && !qobject_cast<QWidgetAction*>(action) &&
            !action->text().isEmpty()) {
            plain = action;
            break;
        }
    }
    if (!plain)
        return std::nullopt;
    ensurePolished();
    QStyleOptionMenuItem option;
    initStyleOption(&option, plain);
    const QRect item = actionGeometry(plain);
    option.rect = QRect(0, 0, std::max(item.width(), width()), std::max(item.height(), 1));
    option.state &= ~QStyle::State_Selected;
    // The same item drawn with a title and without: the first column where they differ is where the title's ink
    // starts, one side bearing right of where the title stands.
    const QString probe = QStringLiteral("MMMM");
    option.text = probe;
    const QImage titled = drawn(style(), option, this);
    option.text.clear();
    const QImage bare = drawn(style(), option, this);
    for (int x = 0; x < titled.width(); ++x) {
        for (int y = 0; y < titled.height(); ++y) {
            if (titled.pixel(x, y) != bare.pixel(x, y))
                return double(x) - QFontMetricsF(option.font).leftBearing(probe.front());
        }
    }
    return std::nullopt;
}

} // namespace ombrix
