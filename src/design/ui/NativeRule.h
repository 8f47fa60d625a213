#pragma once

#include <QWidget>

namespace ombrix {

// A hairline separator, as wide as it is given.
class NativeRule : public QWidget {
    Q_OBJECT
public:
    explicit NativeRule(QWidget* parent = nullptr);

    static constexpr qreal thickness = 0.5;
    static constexpr double opacity = 0.085;

    QSize sizeHint() const override { return {1, 1}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ombrix
