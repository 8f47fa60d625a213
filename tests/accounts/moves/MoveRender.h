#pragma once

#include "design/OmbPalette.h"
#include "design/ui/KitEnvironment.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace ombrix::test {

inline const char* schemeName(ColorScheme scheme) { return scheme == ColorScheme::dark ? "dark" : "light"; }

// A page in the scheme's paper colour, laid out top to bottom, as wide as the popover's content.
inline std::unique_ptr<QWidget> paper(ColorScheme scheme, int width = 388) {
    auto widget = std::make_unique<QWidget>();
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    const OmbPalette tokens = OmbPalette::of(scheme);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, tokens.paper.color());
    palette.setColor(QPalette::WindowText, tokens.text.color());
    palette.setColor(QPalette::Text, tokens.text.color());
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    KitEnvironment::setScheme(widget.get(), scheme);
    auto* layout = new QVBoxLayout(widget.get());
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    widget->setFixedWidth(width + 32);
    return widget;
}

// A small grey caption that names what follows on a sheet.
inline QLabel* caption(const QString& text, ColorScheme scheme) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(10);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, OmbPalette::of(scheme).text3.color());
    label->setPalette(palette);
    return label;
}

// Renders at twice its size into the build's test-output/<name>.png.
inline QImage renderPng(QWidget& widget, const QString& name) {
    widget.show();
    QCoreApplication::processEvents();
    // The height its width needs: wrapped text is measured at the width it is given, not at its hint's.
    widget.resize(widget.width(),
                  widget.hasHeightForWidth() ? widget.heightForWidth(widget.width()) : widget.sizeHint().height());
    QCoreApplication::processEvents();
    QImage image(widget.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    widget.render(&image);
    image.save(outputPath(name + QStringLiteral(".png")));
    return image;
}

} // namespace ombrix::test
