#include "tools/ui/NativeShotWindow.h"

#include "design/ui/NativePalette.h"

#include <QLayout>

#include <cmath>

namespace ombrix {

namespace {

// Widgets that read the palette paint an inactive window in its muted colours; a render shows the active look.
void lookActive(QWidget& window) {
    QPalette palette = window.palette();
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
        const auto r = QPalette::ColorRole(role);
        palette.setBrush(QPalette::Inactive, r, palette.brush(QPalette::Active, r));
    }
    window.setPalette(palette);
}

} // namespace

NativeShotWindow::NativeShotWindow(std::unique_ptr<QWidget> view, bool dark) : m_view(view.release()) {
    setAttribute(Qt::WA_DontShowOnScreen);
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    // The named appearance: the widgets' palette as well as the kit's scheme, so what Qt draws itself (scroll
    // bars, combo boxes, plain labels) is dark in a dark picture.
    NativePalette::apply(this, dark ? ColorScheme::dark : ColorScheme::light);
    lookActive(*this);
    // A dialog (a sheet) becomes a plain child here: it is drawn in place, never as a window of its own.
    m_view->setParent(this, Qt::Widget);
    m_view->move(0, 0);
    m_view->show();
}

void NativeShotWindow::setContentSize(double width, double height) {
    const QSize size(int(std::trunc(width)), int(std::trunc(height)));
    resize(size);
    m_view->setGeometry(QRect(QPoint(0, 0), size));
    if (QLayout* layout = m_view->layout())
        layout->activate();
}

} // namespace ombrix
