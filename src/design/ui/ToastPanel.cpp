#include "design/ui/ToastPanel.h"

#include "design/ToastPainter.h"
#include "platform/X11Clients.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <cmath>

namespace ombrix {

namespace {

constexpr int kFrameInterval = 16; // ms between drawn frames while something moves

} // namespace

PillView::PillView(QWidget* parent, bool unmanaged)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::NoDropShadowWindowHint | Qt::WindowTransparentForInput |
                          (unmanaged ? Qt::X11BypassWindowManagerHint : Qt::WindowFlags())),
      m_unmanaged(unmanaged) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    m_compositing = [] {
        const std::optional<X11Clients> clients = X11Clients::application();
        return !clients || clients->compositing();
    };
    m_frames.setInterval(kFrameInterval);
    QObject::connect(&m_frames, &QTimer::timeout, this, [this] {
        reshape();
        update();
        if (!m_composition || !m_composition->animatingAt(Toast::mediaTime()))
            m_frames.stop();
    });
}

void PillView::setTransparentForInput(bool transparent) {
    // Changed on the window itself: changing a shown widget's flags would hide and re-create it.
    if (QWindow* window = windowHandle())
        window->setFlag(Qt::WindowTransparentForInput, transparent);
    else
        setWindowFlag(Qt::WindowTransparentForInput, transparent);
}

void PillView::setFootprint(const QRectF& footprint) {
    m_footprint = footprint;
    reshape();
    sayInput();
}

void PillView::setPress(const QRectF& pill, std::function<void()> press) {
    m_pill = pill;
    m_press = std::move(press);
    setTransparentForInput(!m_press);
    sayInput();
    unsetCursor();
}

void PillView::sayInput() {
    // Qt says the input shape only as the window starts or stops letting input through: the window's rectangle of
    // that moment, kept through every later resize of the window the toasts share. A click on the end of a wider
    // toast than the one that first took presses went to the window below.
    const WId window = internalWinId();
    const std::optional<X11Clients> clients = window ? X11Clients::application() : std::nullopt;
    if (!clients)
        return;
    QList<QRect> input;
    if (m_press) {
        const double ratio = devicePixelRatioF();
        const QRectF native(m_footprint.x() * ratio, m_footprint.y() * ratio, m_footprint.width() * ratio,
                            m_footprint.height() * ratio);
        input << native.toAlignedRect();
    }
    clients->setInputShape(quint32(window), input);
}

void PillView::setComposition(std::shared_ptr<const Toast::Composition> composition) {
    m_composition = std::move(composition);
    m_shaped = m_composition && m_compositing && !m_compositing();
    reshape();
    update();
}

void PillView::reshape() {
    QRegion shape(m_footprint.toAlignedRect());
    if (m_shaped)
        shape &= QRegion(ToastPainter::outline(*m_composition, Toast::mediaTime()).toFillPolygon().toPolygon());
    // An empty mask would show the whole window: a toast that shows nothing keeps one pixel of the margin.
    if (shape.isEmpty())
        shape = QRegion(0, 0, 1, 1);
    if (shape == m_shape)
        return;
    m_shape = shape;
    setMask(shape);
}

void PillView::animate() {
    reshape();
    update();
    if (m_composition && m_composition->animatingAt(Toast::mediaTime()))
        m_frames.start();
}

void PillView::orderFront() {
    if (m_unmanaged && !isVisible()) {
        if (QWidget* menu = QApplication::activePopupWidget()) {
            m_waiting = true;
            watch(menu);
            return;
        }
    }
    m_waiting = false;
    // Minimized by the window system (a user's click on a task bar, kwin), the window would map minimized again, and
    // stay out of sight for every toast after.
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
}

void PillView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window made now got Qt's shape as it was made.
    sayInput();
}

void PillView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    sayInput();
}

void PillView::orderOut() {
    m_waiting = false;
    watch(nullptr);
    hide();
}

void PillView::watch(QWidget* menu) {
    if (m_waitingFor == menu)
        return;
    if (m_waitingFor)
        m_waitingFor->removeEventFilter(this);
    m_waitingFor = menu;
    if (menu)
        menu->installEventFilter(this);
}

bool PillView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_waitingFor.data() && event->type() == QEvent::Hide) {
        watch(nullptr);
        // Once the menu is gone from the screen, not while Qt is still closing it; unless the toast went meanwhile.
        QTimer::singleShot(0, this, [this] {
            if (m_waiting)
                orderFront();
        });
    }
    return QWidget::eventFilter(watched, event);
}

void PillView::paintEvent(QPaintEvent*) {
    if (!m_composition)
        return;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    ToastPainter::paint(painter, *m_composition, Toast::mediaTime(), devicePixelRatioF());
}

void PillView::mousePressEvent(QMouseEvent* event) {
    // Kept here, so the click ends in this view's release.
    event->accept();
}

void PillView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (!m_press || !m_pill.contains(event->position()))
        return;
    // A copy: running it takes the toast away, which clears the handler held here.
    const std::function<void()> press = m_press;
    press();
}

void PillView::mouseMoveEvent(QMouseEvent* event) {
    if (m_press && m_pill.contains(event->position()))
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

ToastPanel::ToastPanel() : m_host(std::make_unique<PillView>()) {}

ToastPanel::~ToastPanel() = default;

QList<Toast::Screen> ToastPanel::screens() const { return screensOf(ScreenAreas::read()); }

QList<Toast::Screen> ToastPanel::screensOf(const ScreenAreas& screens) {
    QList<Toast::Screen> result;
    for (const ScreenAreas::Screen& screen : screens.screens())
        result.append({screen.sides.frame, screen.ratio, screen.sides.available});
    return result;
}

double ToastPanel::ownScale() const { return m_host->devicePixelRatioF(); }

void ToastPanel::present(const QRectF& frame, std::shared_ptr<const Toast::Composition> composition,
                         const QRectF& footprint) {
    m_host->setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::ceil(frame.width())),
                              int(std::ceil(frame.height()))));
    m_host->setFootprint(footprint);
    m_host->setComposition(std::move(composition));
}

void ToastPanel::setPress(const QRectF& pill, std::function<void()> press) { m_host->setPress(pill, std::move(press)); }

void ToastPanel::orderFront() {
    // A notice is no task: task bars and pagers read these states when the window manager maps the window, and it
    // forgets them when the window is withdrawn.
    if (!m_host->isVisible()) {
        if (const std::optional<X11Clients> clients = X11Clients::application())
            clients->keepOutOfTaskbars(quint32(m_host->winId()));
    }
    m_host->orderFront();
}

void ToastPanel::orderOut() { m_host->orderOut(); }

void ToastPanel::animate() { m_host->animate(); }

} // namespace ombrix
