#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

namespace ombrix {

// A capsule progress meter: a faint track and a fill of `value` (1 is full) in its tint.
class NativeMeter : public QWidget {
    Q_OBJECT
public:
    // Without a tint the fill takes the accent colour of the current scheme.
    NativeMeter(double value, std::optional<QColor> tint = std::nullopt, qreal height = 6, const QString& label = {},
                QWidget* parent = nullptr);

    static constexpr double trackOpacity = 0.075;

    double value() const { return m_value; }
    void setValue(double value);
    // Nothing gives the fill the accent colour again.
    void setTint(std::optional<QColor> tint);
    QColor tint() const;
    // The fill's width for the meter's present width.
    qreal fillWidth() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_value = 0;
    std::optional<QColor> m_tint;
};

} // namespace ombrix
