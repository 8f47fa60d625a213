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
// The pill of a staying toast takes clicks in a band this wide around it too, so the window's input shape also
// covers the pill while it still slides in from above.
constexpr double kInputSlack = 14;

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

void PillView::setPress(const QRectF& pill, std::function<void()> press) {
    m_pill = pill;
    m_press = std::move(press);
    setTransparentForInput(!m_press);
    reshape();
    unsetCursor();
}

void PillView::setComposition(std::shared_ptr<const Toast::Composition> composition) {
    m_composition = std::move(composition);
    m_shaped = m_composition && m_compositing && !m_compositing();
    reshape();
    update();
}

void PillView::reshape() {
    QRegion shape;
    if (m_shaped) {
        const QPainterPath outline = ToastPainter::outline(*m_composition, Toast::mediaTime());
        // An empty mask would show the whole window: a stage that shows nothing keeps one pixel in the margin.
        shape = outline.isEmpty() ? QRegion(0, 0, 1, 1) : QRegion(outline.toFillPolygon().toPolygon());
    } else if (m_press) {
        shape = QRegion(m_pill.adjusted(-kInputSlack, -kInputSlack, kInputSlack, kInputSlack).toAlignedRect());
    }
    if (shape == m_shape)
        return;
    m_shape = shape;
    if (shape.isEmpty())
        clearMask();
    else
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
    show();
    raise();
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

void ToastPanel::present(const QRectF& frame, std::shared_ptr<const Toast::Composition> composition) {
    m_host->setGeometry(QRect(int(std::lround(frame.x())), int(std::lround(frame.y())), int(std::ceil(frame.width())),
                              int(std::ceil(frame.height()))));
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
