/*
 * Shared drawing helpers for the activity window. They give the palette for a widget's colour
 * scheme and the body font, measure text, and draw one line of text on a baseline. That line is
 * cut with an ellipsis when it does not fit, and can end at the right edge. Widgets can also be
 * marked as hidden from assistive technology: the mark is a dynamic property, read by an
 * accessibility factory that is installed the first time a widget is hidden.
 */
#include "watch/ui/ActivityPaint.h"

#include "design/Brand.h"
#include "design/ui/KitEnvironment.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

namespace ombrix::ActivityPaint {

namespace {

// The dynamic property that marks a widget as hidden; hiddenFactory and
// hiddenFromAssistiveTechnology both read it.
constexpr char kHidden[] = "ombrixHiddenFromAssistiveTechnology";

// A widget that assistive technology passes over: invisible to it, with nothing to read.
class HiddenAccessible : public QAccessibleWidget {
public:
    explicit HiddenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    // Keeps the widget's usual state and only adds the invisible flag.
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
};

// Returning null for unmarked objects lets Qt build their usual accessible interface.
QAccessibleInterface* hiddenFactory(const QString&, QObject* object) {
    if (object && object->isWidgetType() && object->property(kHidden).toBool())
        return new HiddenAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

OmbPalette palette(const QWidget* widget) { return OmbPalette::of(KitEnvironment::scheme(widget)); }

QFont body(double size, QFont::Weight weight) { return Brand::body(size, weight); }

double width(const QString& text, const QFont& font, bool figures) {
    if (figures)
        return Brand::figuresWidth(text, font);
    return QFontMetricsF(font).horizontalAdvance(text);
}

double height(const QFont& font) { return QFontMetricsF(font).height(); }

double ascent(const QFont& font) { return QFontMetricsF(font).ascent(); }

void line(QPainter& painter, const QString& text, const QFont& font, const QColor& color, double x, double baseline,
          double room, bool trailing, bool figures) {
    // Empty text or no room draws nothing.
    if (text.isEmpty() || room <= 0)
        return;
    QString shown = text;
    double shownWidth = width(shown, font, figures);
    // The cut text is measured again so that trailing placement uses its real width: with x 0,
    // room 100 and a cut width of 96, the text starts at 4.
    if (shownWidth > room) {
        shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, room);
        shownWidth = width(shown, font, figures);
    }
    const double left = trailing ? x + room - shownWidth : x;
    painter.save();
    painter.setPen(color);
    painter.setFont(font);
    if (figures)
        Brand::drawFigures(painter, QPointF(left, baseline), shown, font);
    else
        painter.drawText(QPointF(left, baseline), shown);
    painter.restore();
}

void hideFromAssistiveTechnology(QWidget* widget) {
    // A function-local static runs once, so the factory is installed on the first call only.
    static const bool installed = [] {
        QAccessible::installFactory(&hiddenFactory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kHidden, true);
}

bool hiddenFromAssistiveTechnology(const QWidget* widget) { return widget->property(kHidden).toBool(); }

} // namespace ombrix::ActivityPaint
