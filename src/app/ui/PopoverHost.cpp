#include "app/ui/PopoverHost.h"

#include "app/PanelSize.h"
#include "design/OmbTokens.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ombrix {

namespace {

constexpr double kGap = 4; // between the status item and the popover

} // namespace

PopoverHost::PopoverHost(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint), m_fade(this, QByteArrayLiteral("windowOpacity")) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    resize(int(PanelSize::kWidth), int(PanelSize::kStartHeight));
    setFixedWidth(int(PanelSize::kWidth));
    m_fade.setDuration(int(OmbTokens::Motion::fade * 1000));
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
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

QScreen* PopoverHost::screenFor(const QRectF& anchor) {
    if (QScreen* screen = QGuiApplication::screenAt(anchor.center().toPoint()))
        return screen;
    // An anchor on the very edge (a screen corner) belongs to the screen that holds its top-left point.
    for (QScreen* screen : QGuiApplication::screens()) {
        if (QRectF(screen->geometry()).adjusted(0, 0, 1, 1).contains(anchor.topLeft()))
            return screen;
    }
    return QGuiApplication::primaryScreen();
}

std::optional<QRectF> PopoverHost::availableFor(const QRectF& anchor) {
    if (const QScreen* screen = screenFor(anchor))
        return QRectF(screen->availableGeometry());
    return std::nullopt;
}

QRectF PopoverHost::place(const QSizeF& size, const QRectF& anchor, const std::optional<QRectF>& available) {
    double x = anchor.center().x() - size.width() / 2;
    double y = anchor.bottom() + kGap;
    if (available) {
        if (y + size.height() > available->bottom() && anchor.top() - kGap - size.height() >= available->top())
            y = anchor.top() - kGap - size.height();
        x = std::clamp(x, available->left(), std::max(available->left(), available->right() - size.width()));
        y = std::clamp(y, available->top(), std::max(available->top(), available->bottom() - size.height()));
    }
    return QRectF(QPointF(std::round(x), std::round(y)), size);
}

void PopoverHost::setPanelHeight(double height) {
    const QSize size(int(PanelSize::kWidth), int(std::round(height)));
    if (isVisible())
        setGeometry(place(size, m_anchor, availableFor(m_anchor)).toRect());
    else
        resize(size);
}

void PopoverHost::showUnder(const QRectF& anchor, bool animated) {
    m_anchor = anchor;
    setGeometry(place(size(), anchor, availableFor(anchor)).toRect());
    m_fade.stop();
    setWindowOpacity(animated ? 0.0 : 1.0);
    show();
    raise();
    activateWindow();
    if (animated)
        m_fade.start();
}

void PopoverHost::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !isVisible() || isActiveWindow())
        return;
    // The window that takes over is known only once the change has been handled.
    QTimer::singleShot(0, this, &PopoverHost::closeUnlessOwnWindowIsActive);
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
    if (isVisible() && !isActiveWindow() && !ownsActiveWindow())
        hide();
}

void PopoverHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_fade.stop();
    emit closed();
}

} // namespace ombrix
