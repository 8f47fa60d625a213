#pragma once

#include "design/Toast.h"
#include "tools/KitFilmRecord.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

namespace ombrix::KitFilm {

// The toast's arrival filmed at exact media times, 1/60 s apart: what the films and the strip are made of.
struct ToastFilming {
    QList<Frame> opacity;
    QList<Frame> scale;
    QList<QImage> cells;  // even frames with ink, at most `kStripCells`, earliest first
    QSize cell;           // the composition at scale 2, in pixels
    double pillWidth = 0; // pixels
};

// What one frame of the toast shows, read from its pixels.
struct ToastReading {
    bool ink = false;
    double opacity = 0;
    std::optional<double> scale; // the pill's filled width along its middle row over `pillWidth`
};

inline constexpr int kToastFrames = 54;
inline constexpr int kStripCells = 14;

// The toast that is filmed.
Toast::Style filmedToast();

// Reads a frame of the toast at scale 2 (ARGB32 premultiplied): ink rows on every fourth column, the opacity at the
// middle of the middle ink row and, when the toast shows enough, its filled width there.
ToastReading readToast(const QImage& frame, double pillWidth);

// Composes `style` at scale 2, starts its arrival 0.1 s after the media clock's now and draws 54 frames at exact
// times. Throws NativeFlowError "No texture to film on" when a frame cannot be drawn.
ToastFilming filmToast(const Toast::Style& style);

// "toast-scale" then "toast-opacity", judged against the arrival spring and the fade.
QList<Film> toastFilms(const ToastFilming& filming);

// One column of `cells`, each `cell` pixels, the first at the top, on the light paper: one cell of plain paper when
// there is none. Writes it as PNG to `path`, replacing it; throws NativeFlowError "Film strip failed" or "Film strip
// export failed", or the file system's error.
void saveStrip(const QList<QImage>& cells, const QString& path, QSize cell);

// Replaces the file at `path` with `bytes` at once (never half written); throws NativeFlowError with the path and
// the file system's error.
void writeFile(const QString& path, const QByteArray& bytes);

} // namespace ombrix::KitFilm
