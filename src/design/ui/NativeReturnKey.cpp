#include "design/ui/NativeReturnKey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ombrix {

NativeReturnKey::NativeReturnKey(QWidget* top) : QObject(top), m_top(top) { top->installEventFilter(this); }

void NativeReturnKey::install(QWidget* top) { new NativeReturnKey(top); }

bool NativeReturnKey::isReturn(const QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const auto* key = static_cast<const QKeyEvent*>(event);
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier;
}

QAbstractButton* NativeReturnKey::focusedButton(const QWidget* top) {
    auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    if (!button || !top || (button != top && !top->isAncestorOf(button)))
        return nullptr;
    return button->isEnabled() && button->isVisible() ? button : nullptr;
}

bool NativeReturnKey::eventFilter(QObject* watched, QEvent* event) {
    // The key reaches the top only when the focused control left it unanswered.
    if (watched != m_top || !isReturn(event))
        return QObject::eventFilter(watched, event);
    QAbstractButton* button = focusedButton(m_top);
    if (!button)
        return QObject::eventFilter(watched, event);
    event->accept();
    // Asked before the window's shortcuts run: a Return shortcut of the window (its default button's) would take the
    // key from the focused button. Taken here, the key comes as a key press.
    if (event->type() == QEvent::ShortcutOverride)
        return true;
    if (!static_cast<QKeyEvent*>(event)->isAutoRepeat())
        button->click();
    return true;
}

} // namespace ombrix
