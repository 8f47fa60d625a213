#pragma once

#include "design/MenuRowContent.h"
#include "design/OmbPalette.h"

#include <QWidget>

#include <optional>

namespace ombrix {

// The bar of the agents' share of this computer's memory: a track over the whole width and, from the leading
// edge, a fill in the tone's colour. Assistive technology passes over it: the memory text beside it says the same.
class ShareGauge : public QWidget {
    Q_OBJECT
public:
    using Gauge = MenuRowContent::Gauge;

    static constexpr double height = 6;
    // The shortest fill drawn, so that a sliver still shows as one.
    static constexpr double kMinimumFill = 6;

    explicit ShareGauge(Gauge gauge, QWidget* parent = nullptr);

    Gauge gauge() const { return m_gauge; }
    void setGauge(Gauge gauge);

    // The fill's width in a track `width` wide: nothing for a share of 0 or less or one that is not a number;
    // the whole width from a share of 1.
    static std::optional<double> fill(double share, double width);
    static OmbColor tone(Gauge::Tone tone, const OmbPalette& palette);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Gauge m_gauge;
};

} // namespace ombrix
