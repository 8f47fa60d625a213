#pragma once

#include <QDate>
#include <QDateTime>
#include <QSize>
#include <QTime>
#include <QTimeZone>

#include <optional>

namespace ombrix {

// The size of one gallery picture: the view's width and fitting height in whole points (the height rounded up),
// and the pixels of the image at twice that size.
struct KitFrame {
    int width = 0;
    int height = 0;

    static constexpr int kScale = 2;

    // None when the size is not a positive whole number of pixels an image can have.
    static std::optional<KitFrame> of(double width, double fittingHeight);
    QSize pixels() const { return QSize(width * kScale, height * kScale); }
    // "frame=WxH", in points.
    QString text() const;
};

// The clock the gallery's menu bar shows: a fixed time of day on a given day, in a given zone. A time that the day
// skips (a change to summer time) becomes the first time that exists after it.
struct KitClock {
    static QDateTime at(QDate day, QTime time, const QTimeZone& zone = QTimeZone::systemTimeZone());
    // 16:30 today, in epoch milliseconds.
    static double afternoon(const QDateTime& now = QDateTime::currentDateTime());
};

} // namespace ombrix
