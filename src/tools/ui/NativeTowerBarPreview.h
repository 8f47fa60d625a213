#pragma once

#include "tools/NativeTowerBarSamples.h"

#include <QWidget>

namespace ombrix {

// A sheet that stands in for the status item, which a render cannot photograph: five typical situations, one row
// each, with the chip the tray would show and the tooltip it would carry. It draws with the status item's own
// pieces (sprite, clock title, count, tooltip words) and adds only the layout. The scheme comes from KitEnvironment;
// the moment is NativeTowerBarSamples::now(), fixed for the process.
class NativeTowerBarPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;
    static constexpr int kHeight = 330;
    static constexpr int kPadding = 18;
    static constexpr int kRowSpacing = 14;
    static constexpr int kChipColumn = 96;
    static constexpr int kChipGap = 16;
    static constexpr int kChipPadding = 7;
    static constexpr int kChipHeight = 24;
    static constexpr int kChipSpacing = 4;
    static constexpr double kChipRadius = 5;
    static constexpr double kChipWash = 0.06;
    static constexpr double kSprite = 16.5;
    static constexpr int kTextSize = 11;
    static constexpr double kDarkGrey = 0.16;
    static constexpr double kLightGrey = 0.95;

    NativeTowerBarPreview(bool french, QString locale, QWidget* parent = nullptr);

    // Same as NativeTowerBarSamples::calls: the sample sessions of the last row and of the toast sheet.
    static WaitingFrame calls(double now) { return NativeTowerBarSamples::calls(now); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Draws one chip with its top left at `at`; answers nothing, the chip keeps to its row.
    void drawChip(QPainter& painter, QPointF at, const NativeTowerBarSamples::Chip& chip, bool dark) const;

    bool m_french;
    QString m_locale;
};

} // namespace ombrix
