#pragma once

#include <QString>

namespace ombrix {

// The design-kit gallery's language: every sheet picks its texts through one of these.
struct KitWords {
    bool french = false;

    // The French text first, the English one second, as everywhere else in the application.
    const QString& operator()(const QString& frenchText, const QString& englishText) const {
        return french ? frenchText : englishText;
    }
};

} // namespace ombrix
