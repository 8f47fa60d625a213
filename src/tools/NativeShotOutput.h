#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace ombrix {

// What the screenshot tool leaves behind: its lines on standard output, each flushed at once so that a run stopped
// by its watchdog still shows how far it got, and its image files.
class NativeShotOutput {
public:
    NativeShotOutput() = delete;

    // Writes `text` and a newline to standard output and flushes it.
    static void line(const QString& text);
    // "render NAME frame=H expected=E": the file's name and both heights cut to whole points, in plain digits.
    static QString renderLine(const QString& file, double frame, double expected);
    // With OMBRIX_SHOT_TIMING set in the environment, one line on standard error for the timed script:
    // "timing NAME total=MS pumped=MS", the render's whole time and the part spent running the event loop.
    static void timing(const QString& file, double totalMs, double pumpedMs);
    // Writes `data` to `path`, replacing a file already there; throws NativeFlowError naming the file when it cannot.
    static void write(const QString& path, const QByteArray& data);
    // The image as PNG, compressed lightly (the renders are many and large); empty when it cannot be encoded.
    static QByteArray png(const QImage& image);
};

} // namespace ombrix
