#pragma once

#include "lifecycle/ui/WelcomePage.h"
#include "tools/KitWords.h"

namespace ombrix {

// The welcome window's first page as the user meets it, in the gallery's language.
class KitHero : public WelcomePage {
    Q_OBJECT
public:
    explicit KitHero(KitWords words, QWidget* parent = nullptr);

    KitWords words;
};

} // namespace ombrix
