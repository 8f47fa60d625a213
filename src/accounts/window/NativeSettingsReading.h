#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/service/AccountsPresentation.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

// What the settings page shows, read from the page state, the busy flag and the wait-alert choice. The switches show
// these values only: a click asks the store, and the page shows the answer once the page state carries it.
struct NativeSettingsReading {
    struct Switch {
        QString title;
        bool on = false;
        QString kind; // the agent kind of a rotation switch
        friend bool operator==(const Switch&, const Switch&) = default;
    };
    struct Choice {
        qint64 minutes = 0;
        QString title;
        friend bool operator==(const Choice&, const Choice&) = default;
    };
    enum class Command { none, install, replace };

    // The switches card.
    bool generalEnabled = false;
    Switch privacy;
    Switch sounds;
    Switch notify;
    QString waitAlertTitle;
    QList<Choice> waitAlerts;
    std::optional<qsizetype> waitAlertSelected; // none for a value outside the list
    bool waitAlertEnabled = false;

    // Rotation.
    bool rotationShown = false;
    QString rotationTitle;
    QList<Switch> rotation;

    // Priority project.
    std::optional<QString> priority; // the folder's name, masked
    QString priorityTitle;
    QString clearPriority;

    // Terminal command.
    QString commandTitle;
    QString commandState;
    std::optional<QString> commandPath; // masked
    Command command = Command::none;
    QString commandButton;

    QString welcome;
    bool busy = false;

    static NativeSettingsReading of(const AccountsPresentation& presentation,
                                    const std::optional<AccountsPageState>& state, bool busy,
                                    std::optional<qint64> waitAlert, const QList<int>& waitAlerts);
};

} // namespace ombrix
