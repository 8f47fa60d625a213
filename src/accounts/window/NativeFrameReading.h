#pragma once

#include "accounts/service/AccountsRoute.h"

#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

class AccountsStore;

// What the accounts window's frame shows around its page, read from the store at `now` (epoch ms): the toolbar,
// the loading or failure view before the first page state, the notice banner and the footer.
struct NativeFrameReading {
    // One entry of the Options menu: an item that opens a route, or a divider.
    struct Option {
        bool divider = false;
        QString text;
        QString symbol;
        std::optional<AccountsRoute> route;
        QKeySequence shortcut;
        friend bool operator==(const Option&, const Option&) = default;
    };

    enum class Body { loading, failure, content };

    struct Banner {
        bool error = false;
        QString text; // masked
        friend bool operator==(const Banner&, const Banner&) = default;
    };

    // Toolbar.
    bool back = false;
    QString backLabel;
    QString title;
    bool actions = false; // the spinner's place, refresh and Options stand only on the home, agent and account pages
    bool spinner = false;
    bool refreshEnabled = false;
    QString refreshTooltip;
    QString optionsLabel;
    QList<Option> options;

    // Loading and failure view, before the first page state.
    Body body = Body::loading;
    QString loadingText;
    QString failureText;
    QString failureTooltip; // the error's own text, masked; never printed
    QString retryText;
    bool retryEnabled = false;

    std::optional<Banner> banner;
    QString dismissLabel;

    // Footer.
    bool hidden = false;
    QString eyeSymbol;
    QString eyeLabel;
    std::optional<QString> olderReading;
    QString olderReadingTooltip;

    static NativeFrameReading of(const AccountsStore& store, double now);
    // The toolbar's title of a route.
    static QString titleOf(const AccountsStore& store, const AccountsRoute& route);

    friend bool operator==(const NativeFrameReading&, const NativeFrameReading&) = default;
};

} // namespace ombrix
