#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>

namespace ombrix {

// What the screenshot tool leaves behind: its lines on standard output, each flushed at once so that a run stopped
// by its watchdog still shows how far it got, and its image files.
//
// While a `Queue` is open, images are encoded and written on a worker while the main thread goes on with the next
// render, and lines wait their turn behind the images saved before them: the lines come out in the order they were
// given, each after the files before it were written, exactly as if everything were done in turn. A failed image
// stops the queue: nothing given after it is written or printed, and the failure is thrown to the main thread.
// Without a queue everything happens at once.
class NativeShotOutput {
public:
    NativeShotOutput() = delete;

    // Writes `text` and a newline to standard output and flushes it.
    static void line(const QString& text);
    // "render NAME frame=H expected=E size=WxH": the file's name, both heights cut to whole points, and the size of
    // the picture written, in pixels; plain digits.
    static QString renderLine(const QString& file, double frame, double expected, const QSize& pixels);
    // "size=WxH": a picture's size in pixels, which every render line ends with.
    static QString sizeText(const QSize& pixels);
    // With OMBRIX_SHOT_TIMING set in the environment, one line on standard error for the timed script:
    // "timing NAME total=MS pumped=MS", the render's whole time and the part spent running the event loop.
    static void timing(const QString& file, double totalMs, double pumpedMs);
    // Writes `data` to `path`, replacing a file already there; throws NativeFlowError naming the file when it cannot.
    static void write(const QString& path, const QByteArray& data);
    // The image as PNG, compressed lightly (the renders are many and large); empty when it cannot be encoded.
    static QByteArray png(const QImage& image);
    // Runs `picture`, which encodes and writes one picture and throws when it cannot, on the open queue's worker
    // after everything given before, or at once without a queue. Throws the failure of a picture given before.
    static void later(std::function<void()> picture);
    // Encodes `image` as `png` does and writes it as `write` does, `later`; an image that does not encode is the
    // NativeFlowError `failure`.
    static void save(const QString& path, QImage image, const QString& failure);
    // Throws the failure of a picture given before, if the open queue has met one already; never waits.
    static void check();

    // The worker of a run, open while it lives (one at a time, made and used on the main thread). Closing it waits
    // for what was given to it.
    class Queue {
    public:
        Queue();
        ~Queue();
        Queue(const Queue&) = delete;
        Queue& operator=(const Queue&) = delete;

        // Waits until every picture is written and every line printed; throws the first failure.
        void finish();

        struct State;

    private:
        std::unique_ptr<State> m_state;
    };
};

} // namespace ombrix
