/*
 * Draws a secondary screen's content anew inside one widget that lasts as long as the screen.
 * `renew` notes where the keyboard stands and which widgets the old drawing holds, deletes only
 * the old layout, and hands back a fresh column for the caller to fill. `place` then shows the new
 * drawing and lets `SecondaryFocusPlace` move the keyboard. Only after that does it hide and
 * delete the old widgets that the new column did not take in. `place` reads the list that `renew`
 * fills, so each `renew` must be followed by one `place`.
 */
#include "accounts/secondary/ui/SecondaryContent.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "accounts/window/ui/NativeAccountsSlots.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeSpinner.h"

#include <QLayout>
#include <QVBoxLayout>
#include <QWidget>

namespace ombrix {

SecondaryContent::SecondaryContent(NativePage* host) : m_host(host), m_widget(new QWidget(host)) {
    m_widget->setFont(Brand::body(OmbTokens::TextSize::control));
}

QVBoxLayout* SecondaryContent::renew(bool enabled, int verticalPadding, int spacing) {
    // Must come first: the place is read from the control that holds the keyboard now, before
    // anything of the old drawing changes.
    m_place.leave(m_host, m_widget);
    m_drawn.clear();
    // Every child widget counts as the old drawing, not only those in the layout; one the caller
    // puts into the new column again is spared by `place`.
    for (QObject* child : m_widget->children())
        if (child->isWidgetType())
            m_drawn << static_cast<QWidget*>(child);
    // Its widgets stay where the old layout put them, on view, until the new drawing stands.
    delete m_widget->layout();
    // Before disabling: a disabled widget that held the keyboard would drop it to another control
    // of the window.
    if (!enabled)
        m_place.wait(m_host);
    m_widget->setEnabled(enabled);
    auto* column = new QVBoxLayout(m_widget);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return column;
}

void SecondaryContent::place(bool provisional) {
    if (QLayout* outer = m_host->layout(); outer && outer->indexOf(m_widget) < 0)
        outer->addWidget(m_widget);
    QLayout* column = m_widget->layout();
    QList<QPointer<QWidget>> going;
    for (const QPointer<QWidget>& drawn : std::as_const(m_drawn))
        if (drawn && (!column || column->indexOf(drawn) < 0))
            going << drawn;
    m_drawn.clear();
    // The layout shows what it was given on the next turn; a widget hidden on purpose stays hidden.
    if (column)
        for (int i = 0; i < column->count(); ++i)
            if (QWidget* shown = column->itemAt(i)->widget();
                shown && !(shown->isHidden() && shown->testAttribute(Qt::WA_WState_ExplicitShowHide)))
                shown->show();
    m_widget->show();
    // The old widgets are still alive here, so the old control keeps the keyboard until `enter`
    // has moved it.
    m_place.enter(m_host, m_widget, provisional, going);
    for (const QPointer<QWidget>& old : std::as_const(going)) {
        if (!old)
            continue;
        old->hide();
        old->deleteLater();
    }
}

void SecondaryContent::takeOver(const NativePage& earlier) { m_place.takeOver(m_host, earlier); }

void SecondaryContent::addSpinner(QVBoxLayout* column, QWidget* content) {
    auto* spinner = new NativeSpinner(NativeSpinner::Size::small, content);
    spinner->setObjectName(QStringLiteral("spinner"));
    column->addWidget(spinner, 0, Qt::AlignLeft);
}

void SecondaryContent::addError(QVBoxLayout* column, QWidget* content, const QString& shown) {
    auto* message = new NativeFlowMessage(shown, true, content);
    message->setObjectName(QStringLiteral("error"));
    column->addWidget(message);
}

} // namespace ombrix
