#pragma once

#include <QObject>

class QAbstractButton;
class QWidget;

namespace ombrix {

// Return (or Enter) on a focused button presses it, as Space does and as every Linux desktop has it. The app's own
// buttons leave Return to their window; a window or a sheet that installs this over its content hands it to the
// button that holds the focus, before any Return shortcut of the window (a default button's). A push button that takes
// Return itself (the default buttons of a dialog) keeps it.
class NativeReturnKey : public QObject {
    Q_OBJECT
public:
    // From now on, Return on an enabled button inside `top` that holds the focus presses it once (a held key does
    // not repeat the press). The watch belongs to `top`.
    static void install(QWidget* top);
    // The enabled button inside `top` that holds the keyboard focus, else none.
    static QAbstractButton* focusedButton(const QWidget* top);
    // Whether `event` is Return or Enter without a modifier, pressed or asked about before the shortcuts.
    static bool isReturn(const QEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit NativeReturnKey(QWidget* top);

    QWidget* m_top;
};

} // namespace ombrix
