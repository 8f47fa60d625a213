#pragma once

#include "accounts/records/AccountsPageState.h"
#include "accounts/window/ui/NativeAccountsSlots.h"
#include "tools/NativeDesignData.h"
#include "tools/NativeDesignFiles.h"
#include "tools/NativeShotPlan.h"
#include "tools/ui/NativeScreenshots.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace ombrix {

class AccountsStore;

// The renders of one appearance pass of the screenshot run, in their order: the pages of the accounts window, the
// sign-in, link and move screens in each sample state, the variants, the window's special states, the menu-bar
// preview, the toasts, then the tower, onboarding and gallery renders. Before each render the design store is given
// the state it shows, and what the list changes it restores where it says so; the rest carries over to the next
// render and the next pass.
class NativeScreenshotList {
public:
    struct Inputs {
        AccountsStore* store = nullptr;
        AccountsPageState state; // the state file's
        NativeDesignData data;
        NativeDesignFiles files;
        NativeShotPlan plan;
        QString output;
        QList<int> waitAlerts;
    };

    // Heights of the renders that are not pages of the route list, in points.
    static constexpr double kLoginStart = 400;
    static constexpr double kLogin = 520;
    static constexpr double kLink = 600;
    static constexpr double kSheet = 520;
    static constexpr double kVariant = 720;
    static constexpr double kLoginReturn = 720;
    static constexpr double kFollowUp = 420;
    static constexpr double kInitialError = 300;
    static constexpr double kEmpty = 350;
    static constexpr double kAccountError = 660;
    // The window's frame around its measured column: toolbar, footer and padding.
    static constexpr double kRootChrome = 82;

    static inline const QString kTitle = QStringLiteral("Ombrix");
    static inline const QString kPlanSid = QStringLiteral("design-session");
    static inline const QString kRefusedSid = QStringLiteral("design-refused");
    static inline const QString kProgressSid = QStringLiteral("design-progress");

    explicit NativeScreenshotList(Inputs inputs);

    // Draws every render of one pass; the first failure is thrown (NativeFlowError) and ends the pass.
    void pass(bool dark);

    static QString suffix(bool dark) { return dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"); }

private:
    std::unique_ptr<QWidget> root() const;
    NativeShotFit::Want rootFit() const;
    void drawRoot(const QString& name, double height, bool dark, bool fitted = true);
    void drawSheet(const QString& name, const QString& sid, bool dark);
    QString file(const QString& name, bool dark) const;

    Inputs m_in;
    AccountsStore& m_store;
    bool m_french;
    std::shared_ptr<NativeShotMeasurement> m_measurement;
};

} // namespace ombrix
