#pragma once

#include "design/StepStatus.h"
#include "lifecycle/OnboardingModel.h"

#include <QString>

#include <functional>
#include <optional>

namespace ombrix {

class AccountsStore;

// The welcome's fixed texts, each in the model's language.
struct OnboardingWords {
    using Say = std::function<QString(const QString& french, const QString& english)>;

    static QString windowTitle(const Say& say);

    struct Hello {
        QString title;
        QString headline;
        QString paragraph;
        QString button;
    };
    static Hello hello(const Say& say);

    struct Done {
        QString title;
        QString line;
        QString call;
        QString button;
    };
    static Done done(const Say& say);
};

// One row of the ready page's checklist, as it stands.
struct OnboardingReadyRow {
    QString symbol;
    QString title;
    QString why;
    StepStatus status = StepStatus::todo;
    bool next = false;
    std::optional<QString> button;
    QString tooltip;

    // Return presses this row's button: it is the next thing to do and its button shows.
    bool ownsReturn() const { return next && button && (status == StepStatus::todo || status == StepStatus::failed); }
};

// What the ready page shows for a model, read afresh on every draw.
struct OnboardingReadyReading {
    explicit OnboardingReadyReading(const OnboardingModel& model);

    QString title;
    QString text;
    OnboardingReadyRow accounts;
    OnboardingReadyRow service;
    // The candy bar under the service row while the service starts.
    bool serviceStarting = false;
    OnboardingReadyRow command;
    OnboardingReadyRow otherComputer;
    // The link that adds another account, once there is one.
    std::optional<QString> addLink;
    QString continueTitle;
    // "Continue" is prominent and takes Return once every need is met.
    bool continueProminent = false;

    // Who answers Return: at most one, since two live shortcuts on one key fire neither.
    enum class ReturnOwner { none, accounts, service, command, continuing };
    ReturnOwner returnOwner() const;

    // The first non-empty line of `text` (lines split at line feeds), cut to 80 characters (grapheme clusters) with
    // an ellipsis when longer; empty when there is no such line.
    static QString shortLine(const QString& text);
    // One summary per agent kind: the provider, its first two account names and how many more, joined by " · ".
    static QString accountsSummary(const AccountsStore& store, const OnboardingWords::Say& say);
};

// What the try page shows for a model.
struct OnboardingTryReading {
    explicit OnboardingTryReading(const OnboardingModel& model);

    QString title;
    QString text;
    QString command;
    QString copyTip;
    QString waiting;
    // The seen sentence and the closing sentence once a session was tried.
    std::optional<QString> seen;
    QString closing;
    // Shown while the page waits silently.
    std::optional<QString> hint;
    QString menuBar;
    QString openTerminal;
    QString button;
    bool buttonProminent = false;

    static constexpr double copiedFor = 1.6; // seconds the copy button shows its check mark
};

} // namespace ombrix
