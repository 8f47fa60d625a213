#pragma once

#include "design/OmbColor.h"
#include "tools/KitWords.h"
#include "tools/ui/KitSheet.h"

namespace ombrix {

// The gallery's brand sheet: the app icon at four sizes, the menu bar, the type scale and the current palette's
// colours under their names.
class KitBrandSheet : public KitSheet {
    Q_OBJECT
public:
    explicit KitBrandSheet(KitWords words, QWidget* parent = nullptr);

    static const QList<qreal>& iconSizes();

    // One step of the type scale: its size, its label and its weight.
    struct TypeStep {
        qreal size = 0;
        QString label;
        QFont::Weight weight = QFont::Normal;
    };
    static QList<TypeStep> typeScale(KitWords words);
    // "Label size": the label, one space, the size as a whole number.
    static QString typeLine(const TypeStep& step);

    // A swatch: the name shown under it and its colour.
    struct Swatch {
        QString name;
        OmbColor color;
    };
    // The two rows of swatches of a palette.
    static QList<QList<Swatch>> swatches(const OmbPalette& palette);

    KitWords words;
};

} // namespace ombrix
