#include "design/ui/NativeSheet.h"

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeTone.h"
#include "platform/ui/WindowPlacement.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <optional>

namespace ombrix {

namespace {

// How often a sheet is put back where it belongs after the window manager placed it elsewhere, per showing: a window
// manager that insists on a place of its own is not asked forever.
constexpr int kMostCorrections = 4;

// Keeps a hung dialog in place over its window and draws its edge: a child laid over the dialog that takes no
// clicks, drawn only while the dialog is a window of its own.
class SheetEdge : public QWidget {
public:
    explicit SheetEdge(QDialog* sheet) : QWidget(sheet), m_sheet(sheet) {
        setObjectName(QStringLiteral("ombrixSheetEdge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(sheet->rect());
        sheet->installEventFilter(this);
        // The window it hangs from moves and changes height while the sheet is open (the popover grows or shrinks
        // with its content, and over a bottom panel its top edge moves with it).
        if (QWidget* parent = sheet->parentWidget()) {
            m_over = parent->window();
            m_over->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_over && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
            if (m_sheet->isVisible())
                place();
        } else if (watched == m_sheet) {
            switch (event->type()) {
            case QEvent::Show:
                // Hung from the window's top, not centred on it as a dialog places itself.
                m_corrections = 0;
                place();
                raise();
                ground();
                // The window's own events say when the window manager has mapped it.
                if (QWindow* window = m_sheet->windowHandle())
                    window->installEventFilter(this);
                break;
            case QEvent::Resize:
                setGeometry(m_sheet->rect());
                // A sheet that grows stays hung from the window, and on the screen. Its size went out with the
                // position Qt last read back, which may not be the sheet's (WindowPlacement): this says it again.
                if (m_sheet->isVisible())
                    place();
                break;
            case QEvent::Move:
                // The window manager moved it: placing a new window, or obeying a position read back too early.
                if (m_sheet->isVisible())
                    hold();
                break;
            case QEvent::ChildAdded:
                raise();
                break;
            default:
                break;
            }
        } else if (event->type() == QEvent::Expose && watched == m_sheet->windowHandle()) {
            // Mapped, where the window manager put it: a move it made on the way may have told the widget nothing.
            if (m_sheet->isVisible() && m_sheet->windowHandle()->isExposed())
                hold();
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!m_sheet->isWindow())
            return;
        QPainter painter(this);
        // The kit's separator colour, one pixel wide: the window under the sheet has the same colour.
        painter.setPen(QPen(OmbPalette::of(KitEnvironment::scheme(m_sheet)).line.color(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
    }

private:
    // The window's colour under what the dialog holds, as under the window it hangs from (a message box fills
    // itself with its palette's).
    void ground() {
        const QColor window = nativeColor(NativeTone::window, m_sheet);
        if (m_sheet->palette().color(QPalette::Window) == window)
            return;
        QPalette palette = m_sheet->palette();
        palette.setColor(QPalette::Window, window);
        m_sheet->setPalette(palette);
    }

    // Where the sheet belongs now; none while it hangs from nothing.
    std::optional<QRect> belongs() const {
        const QWidget* parent = m_sheet->parentWidget();
        if (!parent || !m_sheet->isWindow())
            return std::nullopt;
        const QWidget* over = parent->window();
        const QScreen* screen = over->screen();
        return NativeSheet::placement(over->geometry(), m_sheet->size(),
                                      screen ? screen->availableGeometry() : QRect());
    }

    void place() {
        if (const std::optional<QRect> where = belongs())
            WindowPlacement::put(*m_sheet, *where);
    }

    // Puts the sheet back where it belongs when the window system has it elsewhere.
    void hold() {
        const std::optional<QRect> where = belongs();
        if (!where || m_corrections >= kMostCorrections)
            return;
        const QWindow* window = m_sheet->windowHandle();
        if (m_sheet->geometry() == *where && (!window || window->geometry() == *where))
            return;
        ++m_corrections;
        WindowPlacement::put(*m_sheet, *where);
    }

    QDialog* m_sheet;
    QPointer<QWidget> m_over;
    int m_corrections = 0;
};

} // namespace

NativeSheet::NativeSheet(const QString& title, QWidget* parent) : QDialog(parent) { hang(this, title); }

void NativeSheet::hang(QDialog* dialog, const QString& title) {
    dialog->setWindowTitle(title);
    if (!dialog->parentWidget() || hung(dialog))
        return;
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowModality(Qt::WindowModal);
    new SheetEdge(dialog);
}

bool NativeSheet::hung(const QDialog* dialog) {
    return dialog->findChild<QWidget*>(QStringLiteral("ombrixSheetEdge"), Qt::FindDirectChildrenOnly) != nullptr;
}

QRect NativeSheet::placement(const QRect& over, const QSize& size, const QRect& available) {
    int x = over.left() + (over.width() - size.width()) / 2;
    int y = over.top();
    if (available.isValid()) {
        x = std::clamp(x, available.left(), std::max(available.left(), available.right() + 1 - size.width()));
        y = std::clamp(y, available.top(), std::max(available.top(), available.bottom() + 1 - size.height()));
    }
    return QRect(QPoint(x, y), size);
}

void NativeSheet::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), nativeColor(NativeTone::window, this));
}

} // namespace ombrix
