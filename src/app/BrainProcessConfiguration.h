#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace ombrix {

// What the engine host is created with; every field may be changed before the host is made.
struct BrainProcessConfiguration {
    // The environment that the launch plan reads and extends; the application's own by default.
    QMap<QString, QString> environment = applicationEnvironment();
    // The bundle's resources directory, where the prebuilt engine lives; absent when there is none.
    std::optional<QString> resourceDirectory = bundleResources();
    // The project root for the source layout, recorded by the build as an absolute path. Never the folder the
    // program was launched from: that would run whatever code happens to lie there.
    QString sourceDirectory = builtSourceRoot();
    // Handed to the engine when the environment names no locale.
    QString locale = systemLocale();

    static QMap<QString, QString> applicationEnvironment();
    static std::optional<QString> bundleResources();
    static QString builtSourceRoot();
    static QString systemLocale();
};

} // namespace ombrix
