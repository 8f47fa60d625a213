#pragma once

#include "design/Pixels.h"

#include <QImage>
#include <QWidget>

class QPainter;

namespace ombrix {

// The app icon drawn in the window: a candy rounded square with a gloss and the pixel face (from 64 points) or
// the calm sprite (below), hard-edged, with a soft glow under it. It looks the same in light and dark.
class OmbIcon : public QWidget {
    Q_OBJECT
public:
    explicit OmbIcon(qreal size = 96, QWidget* parent = nullptr);

    qreal size() const { return m_size; }
    void setSize(qreal size);

    // The sprite at one pixel per cell in the icon's inks; a null image when it cannot be drawn.
    static QImage image(const Pixels::Sprite& sprite);
    // The icon `size` points square in `square`; its glow spreads `room(size)` points around it.
    static void paint(QPainter& painter, const QRectF& square);
    static qreal room(qreal size);
    // Where the icon stands within the widget.
    QRectF square() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_size = 96;
};

} // namespace ombrix
