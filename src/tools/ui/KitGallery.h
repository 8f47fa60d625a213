#pragma once

#include "tools/KitFrame.h"
#include "tools/KitWords.h"

#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class QWidget;

namespace ombrix {

// The design-kit gallery: reference pictures of the kit's parts drawn off screen by the real widgets.
class KitGallery {
public:
    KitGallery() = delete;

    // How long a picture lets its views settle (layouts, first frames) before it is taken.
    static constexpr std::chrono::milliseconds kSettle{250};

    // Draws `view` at `width` points and the height it asks for at that width, in the dark or light scheme, into
    // a PNG of twice that size at `file` (replacing what is there; never left half-written), then prints
    // "render NAME frame=WxH" in points. Throws NativeFlowError: "Kit view export failed" when no image could be
    // made, or the file's own error. The view lives in a window that is never shown on a display and is closed
    // (and the view with it) either way.
    static void draw(std::unique_ptr<QWidget> view, int width, bool dark, const QString& file,
                     std::chrono::milliseconds settle = kSettle);

    // The same without the printed line: answers the picture's size in points. While the screenshot run's output
    // queue is open, the file is encoded and written on its worker (NativeShotOutput).
    static KitFrame picture(std::unique_ptr<QWidget> view, int width, bool dark, const QString& file,
                            std::chrono::milliseconds settle = kSettle);

    // The five sheets, in order, into `output` as NAME-light.png or NAME-dark.png; the first error stops it.
    static void render(const QString& output, bool french, bool dark, std::chrono::milliseconds settle = kSettle);

    // The gallery's pictures, in order: name, width in points and the sheet.
    struct Entry {
        QString name;
        int width = 0;
        std::function<std::unique_ptr<QWidget>(KitWords)> make;
    };
    static const QList<Entry>& entries();
    static QString suffix(bool dark);

private:
    // `settled`, when given, receives the milliseconds spent letting the views settle.
    static KitFrame picture(std::unique_ptr<QWidget> view, int width, bool dark, const QString& file,
                            std::chrono::milliseconds settle, double* settled);
};

} // namespace ombrix
