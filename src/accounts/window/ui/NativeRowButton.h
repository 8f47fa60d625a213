#pragma once

#include <QAbstractButton>
#include <QColor>

namespace ombrix {

// A clickable row or card of the accounts window: its label is whatever its layout holds; it dims and shrinks
// slightly while pressed, and may stand on a rounded fill.
class NativeRowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeRowButton(QWidget* parent = nullptr);

    void setFill(const QColor& fill, qreal radius);
    QColor fill() const { return m_fill; }
    qreal radius() const { return m_radius; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::transparent;
    qreal m_radius = 0;
};

} // namespace ombrix
