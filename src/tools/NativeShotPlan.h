#pragma once

#include "accounts/records/AccountView.h"
#include "accounts/service/AccountsRoute.h"

#include <QList>
#include <QString>

#include <optional>

namespace ombrix {

class AccountsStore;

// One page of the accounts window in the screenshot run: the image's name, the route and the starting height.
struct NativeRouteShot {
    QString name;
    AccountsRoute route;
    double height = 0;
    friend bool operator==(const NativeRouteShot&, const NativeRouteShot&) = default;
};

// What the screenshot run fixes once, from the design store before the first render: the agent kind the screens
// show, the account they open, and the pages to draw with their heights. Every choice is made among the rows the
// store lists, so a row marked as another's duplicate is never chosen.
struct NativeShotPlan {
    static inline const QString kFallbackKind = QStringLiteral("claude");

    QString kind;
    std::optional<AccountView> firstRow;
    QList<NativeRouteShot> routes;

    static NativeShotPlan of(const AccountsStore& store);

    // The render list's language: the locale begins with "fr" exactly as written (the store's own rule lower-cases
    // it, so "FR" gives French accounts screens and English sheets).
    static bool french(const QString& locale);

    // The appearance passes, as dark flags in order: "light" or "dark" alone, anything else (or nothing) both,
    // light first.
    static QList<bool> passes(const std::optional<QString>& appearance);
};

} // namespace ombrix
