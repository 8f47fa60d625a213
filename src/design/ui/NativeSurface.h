#pragma once

#include <QWidget>

namespace ombrix {

// A card surface around its content: 17 points of padding and a faint rounded fill, white in the dark
// appearance and black in the light one.
class NativeSurface : public QWidget {
    Q_OBJECT
public:
    // The surface takes `content` as its child.
    explicit NativeSurface(QWidget* content, QWidget* parent = nullptr);

    static constexpr int padding = 17;
    static constexpr qreal radius = 13;
    // The fill for the scheme a widget stands in.
    static QColor fill(const QWidget* widget);
    // The primary foreground of the scheme a widget stands in: its palette's text colour.
    static QColor primary(const QWidget* widget);

    QWidget* content() const { return m_content; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_content = nullptr;
};

} // namespace ombrix
