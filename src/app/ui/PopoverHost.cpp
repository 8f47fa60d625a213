#include "app/ui/PopoverHost.h"

#include "app/PanelSize.h"
#include "design/OmbTokens.h"
#include "platform/OutsidePress.h"
#include "platform/WindowingSystem.h"
#include "platform/X11Clients.h"
#include "platform/ui/UnseenPicture.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace ombrix {

namespace {

constexpr double kGap = 4; // between the status item and the popover
// How long the window system may keep the shown popover hidden before it counts as closed: kwin shows it again
// within a few tens of milliseconds, a window the user minimized stays so.
constexpr auto kHiddenBySystemAtMost = std::chrono::seconds(1);
// Times sway is asked to give an open sheet the keyboard after one activation of the popover: once, and again while
// the popover still seems to have it when sway has answered.
constexpr int kMostSheetAsks = 4;

// The screen that holds the anchor, as the placement read it.
std::optional<PanelSide::Screen> sidesOf(const QRectF& anchor, const ScreenAreas& screens) {
    const std::optional<ScreenAreas::Screen> screen = screens.holding(anchor);
    return screen ? std::optional<PanelSide::Screen>(screen->sides) : std::nullopt;
}

} // namespace

PopoverHost::PopoverHost(QWidget* parent, RootPresses::Source presses)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint),
      m_presses(presses),
      m_fade(*this, 0, 1, int(OmbTokens::Motion::fade * 1000)) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(int(PanelSize::kWidth), int(PanelSize::kStartHeight));
    setFixedWidth(int(PanelSize::kWidth));
    m_hiddenBySystem.setSingleShot(true);
    m_hiddenBySystem.setInterval(kHiddenBySystemAtMost);
    connect(&m_hiddenBySystem, &QTimer::timeout, this, [this] {
        if (isMinimized())
            hide();
    });
    connect(&m_presses, &RootPresses::buttonPressed, this, &PopoverHost::pressedAnywhere);
    connect(&m_presses, &RootPresses::keyPressed, this, &PopoverHost::keyPressedAnywhere);
}

PopoverHost::~PopoverHost() = default;

void PopoverHost::setContent(QWidget* content) {
    if (m_content == content)
        return;
    delete m_content;
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

std::optional<QRectF> PopoverHost::availableFor(const QRectF& anchor, const ScreenAreas& screens) {
    if (const std::optional<ScreenAreas::Screen> screen = screens.holding(anchor))
        return PanelSide::room(anchor, screen->sides, kGap);
    return std::nullopt;
}

QRectF PopoverHost::place(const QSizeF& size, const QRectF& anchor, const std::optional<PanelSide::Screen>& screen) {
    const double x = anchor.center().x() - size.width() / 2;
    if (!screen)
        return QRectF(QPointF(std::round(x), std::round(anchor.bottom() + kGap)), size);
    const QRectF placed = PanelSide::place(size, x, anchor, *screen, kGap);
    // Whole pixels inside the room, so the popover neither covers the anchor nor leaves the free area.
    const QRectF room = PanelSide::room(anchor, *screen, kGap);
    const double top = std::clamp(std::round(placed.top()), std::ceil(room.top()),
                                  std::max(std::ceil(room.top()), std::floor(room.bottom() - placed.height())));
    return QRectF(QPointF(std::round(placed.left()), top), placed.size());
}

void PopoverHost::setFloating() {
    m_floating = true;
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Ombrix"));
    // A compositor floats a window whose size cannot change rather than tiling it.
    setFixedSize(size());
}

void PopoverHost::setPanelHeight(double height, const ScreenAreas& screens) {
    if (m_floating && isVisible() && screen()) {
        height = PanelSize::whileFloating(height, m_shortestShown, screen()->geometry().height());
        m_shortestShown = std::min(m_shortestShown, std::round(height));
    }
    const QSize size(int(PanelSize::kWidth), int(std::round(height)));
    if (m_floating) {
        setFixedSize(size);
    } else if (isVisible()) {
        m_screens = screens;
        WindowPlacement::put(*this, place(size, m_anchor, sidesOf(m_anchor, screens)).toRect());
    } else {
        resize(size);
    }
}

void PopoverHost::showUnder(const QRectF& anchor, bool animated) { showUnder(anchor, ScreenAreas::read(), animated); }

void PopoverHost::showUnder(const QRectF& anchor, const ScreenAreas& screens, bool animated) {
    m_anchor = anchor;
    m_screens = screens;
    m_presses.listen();
    if (!isVisible()) {
        m_untouched = true;
        m_askedBack = false;
        awaitPresses();
    }
    if (m_floating) {
        // The compositor neither lets a window say where it goes nor fades it in.
        m_shortestShown = height();
        show();
        raise();
        activateWindow();
        bringBackSheets();
        return;
    }
    // Laid out now, the popover is placed at the height it shows at: a layout's minimum that Qt applies as it maps the
    // window would grow it from the top it was placed at for a shorter one.
    layout()->activate();
    WindowPlacement::put(*this, place(size(), anchor, sidesOf(anchor, screens)).toRect());
    m_fade.stop();
    WindowFade::set(*this, animated ? 0.0 : 1.0);
    // The window manager reads these states when it maps the window and forgets them when it is withdrawn.
    const bool mapping = !isVisible();
    if (mapping) {
        if (const std::optional<X11Clients> clients = X11Clients::application())
            clients->keepOutOfTaskbars(quint32(winId()));
    }
    // Closed while the window system held it minimized, it would map minimized again.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    // sway (XWayland) gives a window the keyboard as it maps it, and sets back the keyboard a window takes for itself
    // before: to no window, when none of ours had it. Qt then tells the popover it lost the keyboard, and the popover
    // would close as if the user had left it, before it was ever seen.
    if (!mapping || !WindowingSystem::managerCentresWindows())
        activateWindow();
    bringBackSheets();
    if (animated)
        m_fade.start();
}

void PopoverHost::putSheetsAway() {
    const QList<QWidget*> sheets = openSheets();
    m_puttingAway = true;
    for (QWidget* sheet : sheets) {
        m_putAway << sheet;
        sheet->hide();
    }
    m_puttingAway = false;
}

void PopoverHost::bringBackSheets() {
    // A sheet that opened while the popover was hidden comes over it: under it, the modal sheet would hold its input
    // with nothing to show for it.
    for (QWidget* sheet : openSheets())
        WindowPlacement::bringForward(*sheet);
    // Those put away with it are shown again after it, new windows that the window manager puts over it with the
    // keyboard, as at their first opening.
    for (const QPointer<QWidget>& sheet : std::exchange(m_putAway, {})) {
        if (sheet && sheet->parentWidget() == this)
            sheet->show();
    }
}

void PopoverHost::prepare() {
    if (isVisible())
        return;
    ensurePolished();
    layout()->activate();
    UnseenPicture::draw(*this);
}

void PopoverHost::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible())
        return;
    if (isActiveWindow()) {
        // A click on the popover while a sheet of its is open: the window manager gives it the keyboard, which the
        // sheet blocks, so that keys would reach no window. The sheet keeps the keyboard.
        if (!openSheets().isEmpty())
            QTimer::singleShot(0, this, [this] { keepKeyboardOnSheet(0); });
        return;
    }
    // The window that takes over is known only once the change has been handled.
    QTimer::singleShot(0, this, &PopoverHost::closeUnlessOwnWindowIsActive);
}

void PopoverHost::keepKeyboardOnSheet(int asked) {
    const QList<QWidget*> sheets = openSheets();
    if (!isVisible() || !isActiveWindow() || sheets.isEmpty() || asked >= kMostSheetAsks)
        return;
    // On Wayland Qt tells of a new active window only once the compositor has answered a round trip after the
    // change, and then only if it differs from the last one told: a click that takes the keyboard back from the sheet
    // within that time (sway focuses the window a pointer enters, and the one it presses) leaves the popover active
    // all along to Qt, with no change to hear, and the sheet under it. So once sway has answered, a popover that
    // still seems to have the keyboard asks again; asking for a sheet that has it changes nothing.
    WindowPlacement::bringForward(*sheets.last(), [popover = QPointer<PopoverHost>(this), asked] {
        if (popover)
            popover->keepKeyboardOnSheet(asked + 1);
    });
}

bool PopoverHost::ownsActiveWindow() const {
    for (const QWidget* window :
         {QApplication::activeWindow(), QApplication::activeModalWidget(), QApplication::activePopupWidget()}) {
        for (const QWidget* w = window; w; w = w->parentWidget()) {
            if (w == this)
                return true;
        }
    }
    return false;
}

void PopoverHost::closeUnlessOwnWindowIsActive() {
    if (!isVisible() || isActiveWindow() || ownsActiveWindow() || m_sheetClosed)
        return;
    if (m_sheetLeft && (QApplication::activeWindow() || (m_presses.listening() && m_presses.hearsEveryPress()))) {
        // The keyboard the closed sheet left went elsewhere and the user pressed nothing: the window manager's
        // choice. openbox gives it to an ordinary window of the application rather than to a tool window, and xfwm4
        // to another program's window, each possibly after the popover took it back. Taken back once. Another
        // program's window counts only where every press is heard: a click on it would otherwise pass for this.
        leaveSheetEpisode();
        takeKeyboardBack();
        return;
    }
    if (m_untouched && !QApplication::activeWindow() && m_presses.listening() && m_presses.hearsEveryPress() &&
        !otherProgramActive()) {
        // Named active as it showed, then no window, and the user pressed nothing: the window manager's doing. mutter
        // does so with two monitors on a busy machine, never giving the popover the keyboard it named it active for.
        // Asked back once: a window manager that refuses it again is not fought. Only where every press is heard,
        // or a click on another window could pass for this; and never from another program's window, which took the
        // keyboard by itself (a password prompt, a program started earlier), was given it, or has the pointer under
        // focus-follows-mouse: the keys typed next are meant for it.
        if (!std::exchange(m_askedBack, true))
            takeKeyboardBack();
        return;
    }
    hide();
}

void PopoverHost::pressedAnywhere() {
    userPressed();
    if (!isVisible())
        return;
    OutsidePress press{QCursor::pos(), {}, std::nullopt, !openSheets().isEmpty()};
    if (const std::optional<StatusAnchor::Place> item = m_itemFrame ? m_itemFrame(m_screens) : std::nullopt) {
        press.item = item->rect;
        press.guessedOn = item->guessedOn;
    }
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible())
            press.windows << QRectF(window->frameGeometry());
    }
    if (press.closes())
        hide();
}

void PopoverHost::keyPressedAnywhere() {
    userPressed();
    if (!isVisible())
        return;
    // The window manager names another program's window active: the key went there, whatever Qt still counts active
    // (kwin leaves the popover a window that asks for attention when another window took the keyboard as it mapped).
    // The user has left the popover, as with a click there; the keyboard stays where they type.
    if (otherProgramActive()) {
        hide();
        return;
    }
    // Typed while no window of the program has the keyboard, the key went to another window or to none: the user has
    // left a popover that was kept open only while they did nothing.
    if (!QApplication::activeWindow())
        QTimer::singleShot(0, this, &PopoverHost::closeUnlessOwnWindowIsActive);
}

bool PopoverHost::otherProgramActive() const {
    if (m_otherProgramActive)
        return m_otherProgramActive();
    const std::optional<X11Clients> clients = X11Clients::application();
    return clients && clients->otherProgramActive();
}

void PopoverHost::userPressed() {
    m_untouched = false;
    leaveSheetEpisode();
}

void PopoverHost::leaveSheetEpisode() {
    m_sheetLeft = false;
    awaitPresses();
}

void PopoverHost::awaitPresses() {
    if (m_sheetLeft || m_untouched)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void PopoverHost::childEvent(QChildEvent* event) {
    QWidget::childEvent(event);
    // Its sheets and boxes are its children; whether a child is a window of its own is known only once it shows.
    if (event->added() && event->child()->isWidgetType())
        event->child()->installEventFilter(this);
}

bool PopoverHost::eventFilter(QObject* watched, QEvent* event) {
    // Watched on the whole application while the user's first press is awaited.
    if (event->type() == QEvent::KeyPress)
        keyPressedAnywhere();
    else if (event->type() == QEvent::MouseButtonPress)
        userPressed();
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        // A sheet belongs to the popover, not to the task list: sent before Qt maps the window, which is when the
        // window manager reads it.
        auto* child = static_cast<QWidget*>(watched);
        if (child->isWindow() && child->windowType() != Qt::Popup && child->parentWidget() == this) {
            if (const std::optional<X11Clients> clients = X11Clients::application())
                clients->keepOutOfTaskbars(quint32(child->winId()));
        }
    }
    if (event->type() == QEvent::Hide && watched->isWidgetType()) {
        const auto* child = static_cast<QWidget*>(watched);
        if (child->isWindow() && child->windowType() != Qt::Popup && child->parentWidget() == this &&
            !m_sheetClosed && !m_puttingAway) {
            m_sheetClosed = true;
            if (!m_sheetLeft) {
                m_sheetLeft = true;
                awaitPresses();
            }
            QTimer::singleShot(0, this, &PopoverHost::takeKeyboardBack);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverHost::takeKeyboardBack() {
    m_sheetClosed = false;
    if (!isVisible())
        return;
    const QList<QWidget*> sheets = openSheets();
    QWidget* target = sheets.isEmpty() ? this : sheets.last();
    if (target->isActiveWindow())
        return;
    WindowPlacement::bringForward(*target);
}

void PopoverHost::keyPressEvent(QKeyEvent* event) {
    // Reaches the window only when no sheet, menu or field inside took the key first.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

void PopoverHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Whatever changed the shown popover's height (a route, an error view, a layout's minimum that Qt applies), it
    // goes beside its anchor again: grown from where it stood, it would reach under a bottom panel or off the screen,
    // and a new size alone goes out with the place Qt last read back, at times the corner a window manager started
    // the window at.
    if (!m_floating && isVisible() && event->size().height() != event->oldSize().height())
        WindowPlacement::put(*this, place(size(), m_anchor, sidesOf(m_anchor, m_screens)).toRect());
}

void PopoverHost::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_hiddenBySystem.stop();
}

void PopoverHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Qt tells of the window system minimizing a window it still counts as shown: not a close.
    if (event->spontaneous() && isVisible()) {
        m_hiddenBySystem.start();
        return;
    }
    m_hiddenBySystem.stop();
    // Its sheets go with it, and come back with it: left on the screen, a sheet would stand alone for a window that
    // is gone (on Wayland in the middle of the screen).
    putSheetsAway();
    userPressed();
    m_presses.stop();
    m_fade.stop();
    emit closed();
    // Not while Qt is still hiding the window.
    QTimer::singleShot(0, this, &PopoverHost::releaseWindow);
}

QList<QWidget*> PopoverHost::openSheets() const {
    QList<QWidget*> sheets;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->isWindow() && child->isVisible() && child->windowType() != Qt::Popup)
            sheets << child;
    }
    return sheets;
}

void PopoverHost::releaseWindow() {
    if (isVisible() || !windowHandle())
        return;
    // A dialog of ours still open, or put away until the next opening, keeps the window it stands over.
    if (!openSheets().isEmpty() ||
        std::any_of(m_putAway.cbegin(), m_putAway.cend(), [](const QPointer<QWidget>& sheet) { return sheet; }))
        return;
    // The closed popover spends most of its life hidden: its window and the shared-memory picture behind it (a
    // megabyte and more) go, and the next opening makes them again, as the first one did.
    destroy();
}

} // namespace ombrix
