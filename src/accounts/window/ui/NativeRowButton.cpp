#include "accounts/window/ui/NativeRowButton.h"

#include "accounts/window/ui/NativeListColumn.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePressStyle.h"

#include <QAccessibleWidget>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace ombrix {

namespace {

// A row or a card as assistive technologies know it: one control, named and described by its owner, whose parts
// shown now are its children; a part hidden for the moment (a clock, "Unknown") and the focus ring are not. A row of
// a list is an item of it, as are the items whose rows are not built yet; any other is a push button.
class RowAccessible : public QAccessibleWidget {
public:
    explicit RowAccessible(NativeRowButton* row)
        : QAccessibleWidget(row, qobject_cast<NativeListColumn*>(row->parentWidget()) ? QAccessible::ListItem
                                                                                      : QAccessible::Button) {}

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = row()->isDown();
        return state;
    }
    int childCount() const override { return int(parts().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> shown = parts();
        return index >= 0 && index < shown.size() ? QAccessible::queryAccessibleInterface(shown[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(parts().indexOf(qobject_cast<QWidget*>(child->object()))) : -1;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} << QAccessibleWidget::actionNames(); }
    void doAction(const QString& action) override {
        if (action != pressAction())
            QAccessibleWidget::doAction(action);
        else if (row()->isEnabled())
            row()->click();
    }

private:
    NativeRowButton* row() const { return static_cast<NativeRowButton*>(widget()); }
    QList<QWidget*> parts() const {
        QList<QWidget*> shown;
        for (QObject* object : row()->children())
            if (auto* part = qobject_cast<QWidget*>(object);
                part && !part->isWindow() && !part->isHidden() && !qobject_cast<NativeFocusRing*>(part))
                shown << part;
        return shown;
    }
};

QAccessibleInterface* makeRowAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("ombrix::NativeRowButton"))
        if (auto* row = qobject_cast<NativeRowButton*>(object))
            return new RowAccessible(row);
    return nullptr;
}

} // namespace

NativeRowButton::NativeRowButton(QWidget* parent) : QAbstractButton(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(makeRowAccessible);
        return true;
    }();
    (void)installed;
    // Reached by Tab, not by a click: a click acts and leaves the keyboard where it was.
    setFocusPolicy(Qt::TabFocus);
    new NativeFocusRing(this, [](const QWidget& control) {
        const auto& row = static_cast<const NativeRowButton&>(control);
        constexpr qreal ring = NativeFocusRing::kWidth + NativeFocusRing::kInner;
        const QMargins room = row.layout() ? row.layout()->contentsMargins() : QMargins();
        if (std::min({room.left(), room.top(), room.right(), room.bottom()}) >= ring)
            return NativeFocusRing::Outline{QRectF(row.rect()), std::max<qreal>(row.radius(), OmbTokens::Radius::key)};
        // A card whose content runs to its edge is ringed around that edge, a little apart, so that the ring hides
        // none of it; its corners are no rounder than keeps them off the card's own corners, which is at most
        // (sqrt(2) * apart - ring) / (sqrt(2) - 1), some 12 points.
        constexpr qreal apart = ring + 2.5;
        constexpr qreal corner = 10;
        return NativeFocusRing::Outline{QRectF(row.rect()).adjusted(-apart, -apart, apart, apart), corner};
    });
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    new NativePressStyle(this);
}

void NativeRowButton::setFill(const QColor& fill, qreal radius) {
    if (m_fill == fill && m_radius == radius)
        return;
    m_fill = fill;
    m_radius = radius;
    update();
}

QSize NativeRowButton::sizeHint() const { return layout() ? layout()->totalSizeHint() : QSize(); }

QSize NativeRowButton::minimumSizeHint() const { return layout() ? layout()->totalMinimumSize() : QSize(); }

void NativeRowButton::paintEvent(QPaintEvent*) {
    if (m_fill.alpha() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(shape, m_fill);
}

} // namespace ombrix
