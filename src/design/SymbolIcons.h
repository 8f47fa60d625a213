#pragma once

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace ombrix {

// The symbol images the views name, drawn from the bundled SVG icon set through one table from symbol name to
// icon. A symbol without an icon draws nothing; it is logged once.
class SymbolIcons {
public:
    SymbolIcons() = delete;

    enum class Weight { regular, medium, semibold, bold };

    struct Icon {
        QString file;        // the icon's name in the set, without ".svg"
        bool filled = false; // a solid shape; what lies inside its outline is cut out of it
    };

    // The icon a symbol maps to; absent for a name the table does not hold.
    static std::optional<Icon> icon(const QString& symbol);
    // Every icon file the table names, each once: what the bundle must carry.
    static QStringList files();
    // Where the icon files are: the bundle's "icons" folder.
    static QString directory();

    // The symbol in `color`, fitted into `box`; nothing for an unknown symbol or an unreadable file.
    static void paint(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& color,
                      Weight weight = Weight::regular);
    // The symbol `size` points square at `scale` pixels per point; a null image when it cannot be drawn.
    static QImage image(const QString& symbol, qreal size, const QColor& color, Weight weight = Weight::regular,
                        qreal scale = 1);
};

} // namespace ombrix
