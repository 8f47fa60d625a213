#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace ombrix {

// The application bundle on Linux: `<exe dir>/../share/ombrix/` holds the resources and Info.json.
class Bundle {
public:
    explicit Bundle(QString resourcesDirectory);

    // The bundle of the running executable, as its Info.json reads now (an update may replace it): read again only
    // once the file changed.
    static Bundle running();
    // Fixed when the program is built; the names of the instance's bus calls derive from it.
    static QString builtIdentifier();
    // The INI file of the user defaults: `<bundle id>/defaults.ini` under the XDG config folder.
    static QString defaultsPath();

    QString resourcesDirectory() const { return m_resources; }
    QString resourcePath(const QString& relative) const;
    // A text value of Info.json; absent when the file, the key or a text value is missing.
    std::optional<QString> infoText(const QString& key) const;
    std::optional<QString> identifier() const { return infoText(QStringLiteral("CFBundleIdentifier")); }
    std::optional<QString> shortVersion() const { return infoText(QStringLiteral("CFBundleShortVersionString")); }

private:
    QString m_resources;
    QMap<QString, QString> m_texts; // the text values of Info.json
};

} // namespace ombrix
