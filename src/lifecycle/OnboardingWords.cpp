/*
 * Builds the welcome's fixed texts and the readings for the ready and try pages from a model. Each
 * string is picked through the model's say, between a French and an English form. The ready
 * reading combines the model's next need and three statuses with the store's rows and CLI state to
 * fill each checklist row's status, button, reason and tooltip. returnOwner then picks the single
 * row, or Continue, that answers Return. The try reading switches its sentences and button on
 * whether a session was tried and whether the page waits silently.
 */
#include "lifecycle/OnboardingWords.h"

#include "accounts/service/AccountsStore.h"

#include <QStringList>
#include <QTextBoundaryFinder>

namespace ombrix {

namespace {

// Grapheme clusters a failure line may show. A longer line keeps 79 clusters plus the ellipsis, 80
// in all.
constexpr qsizetype kShortLength = 80;

using Say = OnboardingWords::Say;

Say sayOf(const OnboardingModel& model) {
    // The lambda holds a reference to the model, so a Say built here must not outlive it. The
    // readings use it only inside their constructors.
    return [&model](const QString& french, const QString& english) { return model.say(french, english); };
}

// Where each grapheme cluster of `text` ends.
QList<qsizetype> clusterEnds(const QString& text) {
    QList<qsizetype> bounds;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Position 0 is never appended, and toNextBoundary gives -1 after the last boundary. So
    // ends[i] is where cluster i+1 ends, the list's size is the cluster count, and an empty text
    // gives an empty list.
    for (qsizetype at = finder.toNextBoundary(); at != -1; at = finder.toNextBoundary())
        bounds.append(at);
    return bounds;
}

} // namespace

QString OnboardingWords::windowTitle(const Say& say) {
    return say(QStringLiteral("Bienvenue dans Ombrix"), QStringLiteral("Welcome to Ombrix"));
}

OnboardingWords::Hello OnboardingWords::hello(const Say& say) {
    return {
        say(QStringLiteral("Salut, c’est Omb"), QStringLiteral("Hi, I’m Omb")),
        say(QStringLiteral("Gardez vos agents au travail."), QStringLiteral("Keep your agents working.")),
        say(QStringLiteral("Omb veille sur vos comptes Claude et Codex depuis la zone de notification de votre "
                           "tableau de bord. Quand l’un s’essouffle, vos sessions continuent sur un autre, là où elles "
                           "en étaient."),
            QStringLiteral("Omb watches your Claude and Codex accounts from your panel’s tray. When one runs low, your "
                           "sessions carry on with another, right where they were.")),
        say(QStringLiteral("Configurer Ombrix"), QStringLiteral("Set Up Ombrix")),
    };
}

OnboardingWords::Done OnboardingWords::done(const Say& say) {
    return {
        say(QStringLiteral("C’est prêt"), QStringLiteral("You’re all set")),
        say(QStringLiteral("Omb veille dans la zone de notification de votre tableau de bord, prêt dès qu’un agent "
                           "travaille."),
            QStringLiteral("Omb waits in your panel’s tray, ready whenever an agent works.")),
        say(QStringLiteral("Cliquez-le pour vos agents, vos comptes et qui vous attend."),
            QStringLiteral("Click it for your agents, your accounts and who waits on you.")),
        say(QStringLiteral("Commencer"), QStringLiteral("Start Using Ombrix")),
    };
}

OnboardingReadyReading::OnboardingReadyReading(const OnboardingModel& model) {
    const Say say = sayOf(model);
    const AccountsStore* store = model.store();
    // Without a store, text shows as given; with one, it goes through the store's display.
    const auto display = [store](const QString& text) { return store ? store->display(text) : text; };
    const std::optional<OnboardingModel::Need> need = model.next();
    serviceStarting = model.daemonStatus() == StepStatus::working;
    // No store, no state, or no cli in the state all give no cli. That counts as not elsewhere and
    // leaves the done reason with an empty path.
    const std::optional<CliWrapperView> cli = store && store->state() ? store->state()->cli : std::nullopt;
    // Only the exact state value elsewhere turns the command row's button into Replace and its
    // to-do reason into the other-install sentence.
    const bool elsewhere = cli && cli->state == u"elsewhere";

    title = say(QStringLiteral("Préparons Omb"), QStringLiteral("Get Omb ready"));
    text = say(QStringLiteral("Omb lit les limites de vos comptes, jamais leurs identifiants. Rien ne s’allume sans "
                              "vous."),
               QStringLiteral("Omb reads your accounts’ limits, never their credentials. Nothing turns on without "
                              "you."));

    accounts.symbol = QStringLiteral("person.2");
    accounts.title = say(QStringLiteral("Vos comptes"), QStringLiteral("Your accounts"));
    accounts.status = model.accountsStatus();
    accounts.next = need == OnboardingModel::Need::accounts;
    accounts.button = say(QStringLiteral("Ajouter"), QStringLiteral("Add"));
    // With no store or no account rows, the row explains why accounts matter. Otherwise it
    // summarises the accounts that exist.
    if (!store || store->rows().isEmpty())
        accounts.why = say(QStringLiteral("Omb lit leurs limites pour savoir quand l’un s’essouffle."),
                           QStringLiteral("Omb reads their limits to know when one runs low."));
    else
        accounts.why = accountsSummary(*store, say);

    // While the service starts the row keeps its plain to-do look; the candy bar under it shows the progress.
    const StepStatus daemon = model.daemonStatus();
    service.symbol = QStringLiteral("moon.stars");
    service.title = say(QStringLiteral("Garder vos sessions en vie"), QStringLiteral("Keep your sessions alive"));
    service.status = serviceStarting ? StepStatus::todo : daemon;
    service.next = need == OnboardingModel::Need::daemon;
    // While the service starts, the button stays empty, so ownsReturn is false for this row and
    // Return cannot press it.
    if (!serviceStarting)
        service.button = daemon == StepStatus::failed ? say(QStringLiteral("Réessayer"), QStringLiteral("Try Again"))
                                                      : say(QStringLiteral("Activer"), QStringLiteral("Turn On"));
    const bool failed = model.daemon().kind() == OnboardingModel::Daemon::Kind::failed;
    // The tooltip carries the whole failure message, while the reason line below keeps only its
    // shortened first line.
    service.tooltip = failed ? display(model.daemon().message()) : QString();
    switch (daemon) {
    case StepStatus::todo:
        service.why = say(QStringLiteral("Elles continuent, terminal fermé. Votre système l’appelle un service "
                                         "utilisateur."),
                          QStringLiteral("They keep running with the terminal closed. Your system calls it a user "
                                         "service."));
        break;
    case StepStatus::working:
        service.why = say(QStringLiteral("Mise en route, cela peut prendre une minute…"),
                          QStringLiteral("Turning on, this can take a minute…"));
        break;
    case StepStatus::done:
        service.why = say(QStringLiteral("Il démarre avec cet ordinateur. Vos autres appareils voient vos sessions, "
                                         "chiffrées de bout en bout."),
                          QStringLiteral("It starts with this computer. Your other devices see your sessions, "
                                         "end-to-end encrypted."));
        break;
    case StepStatus::failed:
        // Example: if display leaves the message "unit failed\nsee log" unchanged, the English
        // reason reads "Couldn't start: unit failed".
        service.why = say(QStringLiteral("Impossible de démarrer : "), QStringLiteral("Couldn’t start: ")) +
                      shortLine(display(model.daemon().message()));
        break;
    }

    const StepStatus installed = model.commandStatus();
    command.symbol = QStringLiteral("terminal");
    command.title = say(QStringLiteral("La commande ombrix"), QStringLiteral("The ombrix command"));
    command.status = installed;
    command.next = need == OnboardingModel::Need::command;
    // A failure is checked before elsewhere, so a failed install offers Try Again even when the
    // command leads to another install.
    if (installed == StepStatus::failed)
        command.button = say(QStringLiteral("Réessayer"), QStringLiteral("Try Again"));
    else if (elsewhere)
        command.button = say(QStringLiteral("Remplacer"), QStringLiteral("Replace"));
    else
        command.button = say(QStringLiteral("Installer"), QStringLiteral("Install"));
    switch (installed) {
    case StepStatus::done:
        command.why = say(QStringLiteral("Prête : "), QStringLiteral("Ready: ")) + display(cli ? cli->path : QString());
        break;
    case StepStatus::failed:
        // Masked like the service's failure: it may carry an address.
        command.why = shortLine(display(model.commandFailure().value_or(QString())));
        break;
    case StepStatus::working:
        command.why = say(QStringLiteral("Installation…"), QStringLiteral("Installing…"));
        break;
    case StepStatus::todo:
        command.why = elsewhere ? say(QStringLiteral("Elle mène à une autre installation de Ombrix."),
                                      QStringLiteral("It leads to another Ombrix install."))
                                : say(QStringLiteral("Pour lancer vos sessions depuis n’importe quel terminal."),
                                      QStringLiteral("To start your sessions from any terminal."));
        break;
    }

    otherComputer.symbol = QStringLiteral("laptopcomputer");
    otherComputer.title =
        say(QStringLiteral("Un autre ordinateur (si vous voulez)"), QStringLiteral("Another computer (if you like)"));
    otherComputer.why = say(QStringLiteral("Pour reprendre une session sur l’autre, là où elle en était."),
                            QStringLiteral("To pick a session up on the other one, where it was."));
    otherComputer.button = say(QStringLiteral("Relier"), QStringLiteral("Link"));

    // The add link appears only once the accounts row is done; before that, the row's own Add
    // button serves.
    if (accounts.status == StepStatus::done)
        addLink = say(QStringLiteral("Ajouter un compte…"), QStringLiteral("Add an Account…"));
    continueTitle = say(QStringLiteral("Continuer"), QStringLiteral("Continue"));
    // Continue becomes prominent only when next reports no unmet need.
    continueProminent = !need.has_value();
}

OnboardingReadyReading::ReturnOwner OnboardingReadyReading::returnOwner() const {
    // Continue comes first, then the rows in page order. Only the row matching the model's need
    // has next set, and otherComputer never does, so at most one row can pass ownsReturn.
    if (continueProminent)
        return ReturnOwner::continuing;
    if (accounts.ownsReturn())
        return ReturnOwner::accounts;
    if (service.ownsReturn())
        return ReturnOwner::service;
    if (command.ownsReturn())
        return ReturnOwner::command;
    return ReturnOwner::none;
}

QString OnboardingReadyReading::shortLine(const QString& text) {
    // SkipEmptyParts drops empty lines, so leading line feeds do not give an empty result. Both
    // branches return, so only the first remaining line is ever used.
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QList<qsizetype> ends = clusterEnds(line);
        if (ends.size() <= kShortLength)
            return line;
        // Example: a 100-cluster line is cut at ends[78], the end of cluster 79, and gets the
        // ellipsis. A line of exactly 80 clusters stays whole. Counting clusters keeps accented
        // letters and emoji from being split.
        return line.left(ends[kShortLength - 2]) + QStringLiteral("…");
    }
    return {};
}

QString OnboardingReadyReading::accountsSummary(const AccountsStore& store, const Say& say) {
    QStringList summaries;
    // Example: names A, B, C and D under one kind give the provider, the separator and "A, B +2".
    // Two names show both with no count.
    for (const QString& kind : store.kinds()) {
        QStringList names;
        for (const AccountView& row : store.rows(kind))
            names.append(store.name(row));
        // The French form puts a space before the colon, as French typography does.
        QString summary = AccountsStore::provider(kind) + say(QStringLiteral(" : "), QStringLiteral(": ")) +
                          names.mid(0, 2).join(QStringLiteral(", "));
        if (names.size() >= 3)
            summary += QStringLiteral(" +") + QString::number(names.size() - 2);
        summaries.append(summary);
    }
    return summaries.join(QStringLiteral(" · "));
}

OnboardingTryReading::OnboardingTryReading(const OnboardingModel& model) {
    const Say say = sayOf(model);
    title = say(QStringLiteral("Essayez"), QStringLiteral("Try it"));
    text = say(QStringLiteral("Ouvrez un terminal et lancez une session :"),
               QStringLiteral("Open a terminal and start a session:"));
    command = model.tryCommand();
    copyTip = say(QStringLiteral("Copier"), QStringLiteral("Copy"));
    waiting = say(QStringLiteral("Omb attend votre session…"), QStringLiteral("Omb is waiting for your session…"));
    if (const auto& tried = model.tried()) {
        const QString provider = AccountsStore::provider(tried->agent);
        // An empty project counts as none.
        const bool named = tried->where && !tried->where->isEmpty();
        const QString french = named ? QStringLiteral("Omb voit ") + provider + QStringLiteral(", dans le projet ") +
                                           *tried->where + QStringLiteral(".")
                                     : QStringLiteral("Omb voit ") + provider + QStringLiteral(".");
        // Example: for project "web", the English sentence reads "Omb sees " plus the provider,
        // then ", in the web project.".
        const QString english = named ? QStringLiteral("Omb sees ") + provider + QStringLiteral(", in the ") +
                                            *tried->where + QStringLiteral(" project.")
                                      : QStringLiteral("Omb sees ") + provider + QStringLiteral(".");
        seen = say(french, english);
    }
    closing = say(QStringLiteral("C’est tout. Omb veille sur chaque session, d’où qu’elle parte."),
                  QStringLiteral("That’s it. Omb looks after every session, wherever it starts."));
    // The hint exists only while the model reports the page as silent. Otherwise it stays empty
    // and the page shows no hint.
    if (model.silent())
        hint =
            say(QStringLiteral("Rien encore ? Omb voit chaque session de Claude Code et de Codex de cet ordinateur : "
                               "vérifiez que la commande a démarré."),
                QStringLiteral("Nothing yet? Omb sees every Claude Code and Codex session on this computer: check "
                               "that the command started."));
    menuBar = say(QStringLiteral("Omb vit dans la zone de notification de votre tableau de bord : cliquez-le pour vos "
                                 "agents, vos comptes et qui vous attend."),
                  QStringLiteral("Omb lives in your panel’s tray: click it for your agents, your accounts and who "
                                 "waits on you."));
    openTerminal = say(QStringLiteral("Ouvrir Terminal"), QStringLiteral("Open Terminal"));
    // Once a session was tried, the button becomes a prominent Continue. Before that it is a plain
    // Skip, so the page can be left without trying.
    buttonProminent = model.tried().has_value();
    button = buttonProminent ? say(QStringLiteral("Continuer"), QStringLiteral("Continue"))
                             : say(QStringLiteral("Passer"), QStringLiteral("Skip"));
}

} // namespace ombrix
