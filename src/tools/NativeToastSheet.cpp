/*
 * Builds the toast sheet's samples and lays them out. `styles` makes the eight toast styles from
 * fixed tower moments and the sample waiting sessions, all dated from one `now`. `width` picks the
 * canvas width from the images, and `sheet` stacks the images in fixed slots on a grey canvas,
 * centred across it.
 */
#include "tools/NativeToastSheet.h"

#include "tools/NativeTowerBarSamples.h"
#include "tower/TowerMoment.h"
#include "tower/TowerWords.h"
#include "watch/WaitingWords.h"

#include <QDateTime>
#include <QPainter>

#include <algorithm>

namespace ombrix {

namespace {

// 120,000 ms is two minutes: the overdue reminder for the first waiting session is worded as of
// that later moment.
constexpr double kOverdueLater = 120'000;

} // namespace

QList<Toast::Style> NativeToastSheet::styles(bool french, const QString& locale, double now) {
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(qint64(now));
    // The flag given to TowerWords::toast is true for the soon moment alone. The back moment
    // carries no time.
    const QList<TowerMoment> moments = {
        {QStringLiteral("claude"), QStringLiteral("Claude"), QStringLiteral("soon"),
         now + NativeTowerBarSamples::kSoon},
        {QStringLiteral("codex"), QStringLiteral("Codex"), QStringLiteral("out"), now + NativeTowerBarSamples::kBack},
        {QStringLiteral("claude"), QStringLiteral("Claude"), QStringLiteral("back"), std::nullopt},
    };
    const WaitingFrame waiting = NativeTowerBarSamples::calls(now);
    // `calls` always returns three sessions, so at(0) and at(2) are in range; the middle session
    // gets no toast.
    const WaitingSession& first = waiting.sessions.at(0);
    const WaitingSession& third = waiting.sessions.at(2);

    QList<Toast::Style> styles;
    for (const TowerMoment& moment : moments)
        styles << TowerWords::toast(moment, moment.tone == QLatin1String("soon"), french, locale, today);
    styles << WaitingWords::toast(first, 1, french, locale) << WaitingWords::toast(third, 0, french, locale)
           << WaitingWords::overdue(first, 0, now + kOverdueLater, french, locale)
           << TowerWords::notice(french ? QStringLiteral("api travaille maintenant sur Travail")
                                        : QStringLiteral("api now works on Travail"),
                                 false, french, locale)
           << TowerWords::notice(french ? QStringLiteral("Cette session a changé. Ouvrez à nouveau le menu.")
                                        : QStringLiteral("This session changed. Open the menu again."),
                                 true, french, locale);
    return styles;
}

int NativeToastSheet::width(const QList<QImage>& toasts) {
    int widest = 0;
    for (const QImage& image : toasts)
        widest = std::max(widest, image.width());
    return std::max(kWidth, widest);
}

QImage NativeToastSheet::sheet(const QList<QImage>& toasts, bool dark) {
    // Example: eight toasts give 2 × 40 + 140 × 8 = 1200 pixels of height.
    const int height = 2 * kEdge + kSlot * int(toasts.size());
    const int sheetWidth = width(toasts);
    QImage sheet(sheetWidth, height, QImage::Format_ARGB32_Premultiplied);
    // A size that cannot be allocated gives a null QImage, which is returned unpainted.
    if (sheet.isNull())
        return sheet;
    const double grey = dark ? kDarkGrey : kLightGrey;
    sheet.fill(QColor::fromRgbF(float(grey), float(grey), float(grey)));
    QPainter painter(&sheet);
    for (int j = 0; j < toasts.size(); ++j) {
        QImage image = toasts.at(j);
        // Placed pixel for pixel: the toasts are already drawn at the sheet's scale.
        image.setDevicePixelRatio(1);
        // The sheet is at least as wide as every image, so x is never negative. A 700-pixel toast
        // on the 840-pixel sheet starts at x = 70, and the widest image starts at 0.
        painter.drawImage(QPoint((sheetWidth - image.width()) / 2, top(j)), image);
    }
    return sheet;
}

} // namespace ombrix
