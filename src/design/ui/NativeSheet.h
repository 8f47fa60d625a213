#pragma once

#include <QDialog>

namespace ombrix {

// A sheet over a window of the app (the popover): a dialog of that window with no frame of its own, hung from the
// window's top edge and centred on it, modal to it, edged with a hairline so it stands out from the window below.
// The window manager knows it as a dialog of that window under its own title; having no frame, it has no minimise
// or maximise button and no second close button (some window managers keep those on any framed dialog): its own
// buttons and Escape close it.
//
// Without a window to hang from it is a plain dialog of its own; drawn inside another widget (a picture of it), it
// draws only its content.
class NativeSheet : public QDialog {
    Q_OBJECT
public:
    NativeSheet(const QString& title, QWidget* parent);

    // Makes `dialog` a sheet of its parent's window, as above, titled `title`; a dialog without a parent only takes
    // the title. Message boxes become sheets this way.
    static void hang(QDialog* dialog, const QString& title);
    // Whether `dialog` was hung as a sheet.
    static bool hung(const QDialog* dialog);

    // Where a sheet of `size` goes over a window at `over`: centred on it, its top on the window's top, moved inside
    // `available` when it would leave it.
    static QRect placement(const QRect& over, const QSize& size, const QRect& available);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ombrix
