/*
 * Films a toast's arrival by drawing it at exact media times rather than in real time, reads each
 * frame's pixels into an opacity and a width-based scale, and turns those series into films and a
 * PNG strip. filmToast composes the style, starts its arrival, renders each frame and passes it to
 * readToast, keeping some inked frames as strip cells. toastFilms sets the measured scale against
 * a curve computed from the arrival spring, and saveStrip stacks the cells and writes them through
 * writeFile.
 */
#include "tools/KitFilmToast.h"

#include "design/OmbTokens.h"
#include "design/Pixels.h"
#include "foundation/NativeFlowError.h"

#include <QBuffer>
#include <QPainter>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace ombrix::KitFilm {

namespace {

// Pixels per point, shared by compose, renderAt and the cell size so every frame has the
// composition's pixel size.
constexpr double kScale = 2;
constexpr double kFrameRate = 60;
// The arrival starts a little after the film's clock is read, so that its first frame shows its start state.
constexpr double kLead = 0.1;
// Alpha above which a row has ink, and opacity above which the pill's width can be read.
constexpr double kInk = 0.02;
constexpr double kReadable = 0.05;
// Only every fourth column is tested when looking for ink rows, which keeps the search short.
constexpr int kInkColumnStep = 4;

// Reads a raw 32-bit pixel with no bounds or format check, so frames are expected in a 32-bit ARGB
// format.
double alphaAt(const QImage& image, int x, int y) {
    return qAlpha(reinterpret_cast<const QRgb*>(image.constScanLine(y))[x]) / 255.0;
}

} // namespace

Toast::Style filmedToast() {
    return {QStringLiteral("Claude attend"), QStringLiteral("ombrix : une permission, il y a 4 min"), Pixels::waiting(),
            Toast::soonInk(), QStringLiteral("Ouvrir")};
}

ToastReading readToast(const QImage& frame, double pillWidth) {
    ToastReading reading;
    const int width = frame.width();
    int first = -1;
    int last = -1;
    // Scans rows top to bottom and stops each row at its first inked sample; first and last end up
    // as the topmost and bottommost ink rows.
    for (int y = 0; y < frame.height(); ++y) {
        for (int x = 0; x < width; x += kInkColumnStep) {
            if (alphaAt(frame, x, y) > kInk) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
        }
    }
    // No ink at all leaves the default reading: no ink, opacity 0, no scale.
    if (first < 0)
        return reading;
    reading.ink = true;
    // The middle ink row: ink from row 10 to row 90 measures row 50.
    const int middle = (first + last) / 2;
    reading.opacity = alphaAt(frame, width / 2, middle);
    if (reading.opacity > kReadable) {
        // Each pixel counts by its alpha relative to the pill's opacity now, so a fading pill keeps its width.
        double coverage = 0;
        for (int x = 0; x < width; ++x)
            coverage += std::min(alphaAt(frame, x, middle) / reading.opacity, 1.0);
        reading.scale = coverage / pillWidth;
    }
    return reading;
}

ToastFilming filmToast(const Toast::Style& style) {
    Toast::Composition composition = Toast::compose(style, kScale);
    ToastFilming filming;
    filming.cell = QSize(int(composition.size.width() * kScale), int(composition.size.height() * kScale));
    // The composition's width less the margin on each side, in pixels: the pill's full width at
    // rest.
    filming.pillWidth = (composition.size.width() - 2 * Toast::margin) * kScale;
    // An empty cell is refused before any arrival is started or frame drawn.
    if (filming.cell.isEmpty())
        throw NativeFlowError(QStringLiteral("No texture to film on"));
    const double start = Toast::mediaTime() + kLead;
    // The arrival is started before the first frame so that each renderAt sees it under way at its
    // own time.
    Toast::arrive(composition, start, false);

    for (int i = 0; i < kToastFrames; ++i) {
        // Frame i sits i/60 s after the arrival's start: frame 30 is at 0.5 s.
        const double t = i / kFrameRate;
        // The times are exact whatever the speed of the machine: each frame is drawn for its own moment.
        const std::optional<QImage> drawn = Toast::renderAt(composition, start + t, kScale);
        if (!drawn)
            throw NativeFlowError(QStringLiteral("No texture to film on"));
        // A frame of another size is cropped to the cell and converted to the 32-bit premultiplied
        // format that readToast reads raw.
        const QImage frame =
            drawn->size() == filming.cell
                ? *drawn
                : drawn->copy(QRect(QPoint(0, 0), filming.cell)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (frame.isNull())
            throw NativeFlowError(QStringLiteral("No texture to film on"));
        const ToastReading reading = readToast(frame, filming.pillWidth);
        filming.opacity << Frame{t, reading.opacity};
        // Scale frames exist only where readToast could read a width, so this list can be shorter
        // than the opacity list.
        if (reading.scale)
            filming.scale << Frame{t, *reading.scale};
        // Keeps every other inked frame, earliest first, until kStripCells are kept.
        if (reading.ink && i % 2 == 0 && filming.cells.size() < kStripCells)
            filming.cells << frame;
    }
    return filming;
}

QList<Film> toastFilms(const ToastFilming& filming) {
    using namespace OmbTokens::Motion;
    QList<double> model;
    model.reserve(filming.scale.size());
    for (const Frame& frame : filming.scale)
        model << 1 + (arrivalFromScale - 1) * remaining(arrival, frame.time);
    // A fade of 0.2 s would read "200 ms of fade, 12 frames at 60 Hz"; frames are rounded,
    // milliseconds truncated.
    const QString fadeNote = QStringLiteral("%1 ms of fade, %2 frames at 60 Hz")
                                 .arg(QString::number(static_cast<long long>(fade * 1000)),
                                      QString::number(std::llround(fade * kFrameRate)));
    return {
        Film(QStringLiteral("toast-scale"), filming.scale, model, 0.5 / filming.pillWidth,
             (1 - arrivalFromScale) * overshoot(arrival), 12),
        Film(QStringLiteral("toast-opacity"), filming.opacity, {}, 0.01, 0, 6, fadeNote),
    };
}

void saveStrip(const QList<QImage>& cells, const QString& path, QSize cell) {
    // At least one cell, so an empty list still gives a strip of plain paper.
    const int count = std::max<int>(1, int(cells.size()));
    QImage strip(cell.width(), count * cell.height(), QImage::Format_ARGB32_Premultiplied);
    // The strip is null when it could not be allocated.
    if (cell.isEmpty() || strip.isNull())
        throw NativeFlowError(QStringLiteral("Film strip failed"));
    strip.fill(OmbTokens::light.paper.color());
    {
        QPainter painter(&strip);
        for (qsizetype i = 0; i < cells.size(); ++i)
            painter.drawImage(QRect(QPoint(0, int(i) * cell.height()), cell), cells.at(i));
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!strip.save(&buffer, "PNG"))
        throw NativeFlowError(QStringLiteral("Film strip export failed"));
    writeFile(path, png);
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and replaces the target only on commit; a failed open,
    // short write or failed commit throws with the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw NativeFlowError(QStringLiteral("%1: %2").arg(path, file.errorString()));
}

} // namespace ombrix::KitFilm
