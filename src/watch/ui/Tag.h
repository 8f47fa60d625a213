#pragma once

#include "design/OmbPalette.h"

#include <QWidget>

namespace ombrix {

// A small capsule label: a port such as ":3000", or the word that marks a detached process. The rows draw their
// tags through `paint`, so that a row stays one widget with one hit area.
class Tag : public QWidget {
    Q_OBJECT
public:
    // Room around the text: left and right, top and bottom.
    static constexpr double kPadX = 5;
    static constexpr double kPadY = 1;
    static constexpr double kTextSize = 10;

    explicit Tag(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    // Monospaced, medium weight.
    static QFont font();
    static QSizeF size(const QString& text);
    // Draws the tag with its top-left corner at `at`.
    static void paint(QPainter& painter, const QPointF& at, const QString& text, const OmbPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

} // namespace ombrix
