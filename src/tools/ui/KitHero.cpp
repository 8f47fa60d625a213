/*
 * Fills a welcome page with an onboarding greeting that takes its French or English texts from the
 * gallery's words.
 */
#include "tools/ui/KitHero.h"

#include "lifecycle/ui/OnboardingHello.h"

namespace ombrix {

KitHero::KitHero(KitWords words, QWidget* parent) : WelcomePage(0, parent), words(words) {
    setContent(new OnboardingHello(
        [words](const QString& french, const QString& english) { return words(french, english); }, [] {}));
}

} // namespace ombrix
