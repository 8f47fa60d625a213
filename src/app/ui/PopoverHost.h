#pragma once

#include <QPointer>
#include <QPropertyAnimation>
#include <QRectF>
#include <QWidget>

#include <optional>

class QScreen;

namespace ombrix {

// The window that hangs under the status item and hosts the accounts window: frameless, out of the task bar,
// 420 points wide. It closes when the application leaves it for another window, but not for its own dialogs, menus
// and alerts, which are parented to it. Closing it, by any path, is announced once by `closed`.
class PopoverHost : public QWidget {
    Q_OBJECT
public:
    explicit PopoverHost(QWidget* parent = nullptr);
    ~PopoverHost() override;

    // The widget shown inside, owned from now on; the previous one is deleted. Null: empty.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }

    // The screen the popover opens on for `anchor`, and its area free of panels; none when Qt knows no screen.
    static QScreen* screenFor(const QRectF& anchor);
    static std::optional<QRectF> availableFor(const QRectF& anchor);
    // Where a popover of `size` goes for `anchor`: centred under it, inside `available`; above it when it does not
    // fit below.
    static QRectF place(const QSizeF& size, const QRectF& anchor, const std::optional<QRectF>& available);

    void setPanelHeight(double height);
    // Shows the popover under `anchor` and gives it the keyboard; fades in when `animated`.
    void showUnder(const QRectF& anchor, bool animated);
    bool shown() const { return isVisible(); }

signals:
    void closed();

protected:
    void changeEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void closeUnlessOwnWindowIsActive();
    bool ownsActiveWindow() const;

    QPointer<QWidget> m_content;
    QRectF m_anchor;
    QPropertyAnimation m_fade;
};

} // namespace ombrix
