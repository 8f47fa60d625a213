#pragma once

#include "tools/KitWords.h"
#include "tools/ui/KitSheet.h"

namespace ombrix {

// The gallery's sheet of steps: the checklist rows of the welcome in their four statuses, and the candy bar at
// fixed shares and with its shuttle held at two phases.
class KitStepsSheet : public KitSheet {
    Q_OBJECT
public:
    explicit KitStepsSheet(KitWords words, QWidget* parent = nullptr);

    static const QList<double>& shares();
    static const QList<double>& phases();
    // The sample account of the first row.
    static QString sampleAccount();

    KitWords words;
};

} // namespace ombrix
