/*
 * Tests the account window's native pages: the account page, the rename sheet and the settings
 * page, all driven through one `NativeAccountsRoot` built by `PageRig` over a store fed by the
 * test rig. Each test moves to a page with `go(route)`, fetches it with `page<T>()`, acts on it or
 * its controls, and calls `settle()` before checking what changed. Requests go to a fake transport
 * whose answer is queued with `answer()` before the action and let through by `passAnswerTime`, so
 * the tests count the requests and read the last body. The rendering tests also write images under
 * the test output folder and fail on any text drawn cut.
 */
#include "accounts/window/ui/NativeAccountPage.h"

#include "WindowPages.h"
#include "accounts/service/AccountsStoreRig.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeRenameSheet.h"
#include "accounts/window/ui/NativeSettingsPage.h"
#include "accounts/window/ui/NativeSwitch.h"
#include "accounts/window/ui/NativeUsageDetails.h"
#include "accounts/window/ui/NativeWindowViews.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativePalette.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/PillButton.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include "WindowTestPrinters.h"
#include "support/TextFits.h"

#include <gtest/gtest.h>

namespace ombrix {
namespace {

using test::fixturePage;
using test::StoreRig;
using test::kAt;
using test::kMinute;
using test::pageState;
using test::settle;

// Wait-alert choices in minutes, handed to `fillWindowViews`; the settings test finds index 2 (5)
// when the engine has given no choice and index 1 after recording 2, so the picker lists them in
// this order.
const QList<int> kWaitAlerts{0, 2, 5, 15};

// Sends a key press only, with no release; `sendEvent` delivers it at once, so the widget's
// handlers have run when this returns.
void press(QWidget* widget, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &down);
}

// A window over the store fixture, laid out and shown offscreen, so each test starts from a loaded
// page state.
struct PageRig : test::WindowRig {
    // The time the window reads through its clock; it is a field rather than a fixed value because
    // the clock lambda reads it on each call.
    double now = kAt + 5 * kMinute;

    // An empty optional leaves the store without a page state; the default attaches the fixture
    // state.
    explicit PageRig(std::optional<AccountsPageState> state = pageState()) {
        if (state)
            rig.attachWith(*state);
        NativeAccountsSlots views;
        fillWindowViews(views, kWaitAlerts);
        root = std::make_unique<NativeAccountsRoot>(rig.store.get(), std::move(views));
        // The lambda captures `this`, so the clock stays valid only while this rig lives.
        root->setClock([this] { return now; });
        // Reduced motion, so page changes need no animation to finish before `settle()` returns.
        KitEnvironment::setReduceMotion(root.get(), true);
        // The window is shown, so it gets layouts and visibility, but it is never put on a screen.
        root->setAttribute(Qt::WA_DontShowOnScreen);
        root->resize(NativeAccountsRoot::kWidth, 720);
        root->show();
        // Reload and settle before returning, so every test starts on a laid-out first page.
        root->reload();
        settle();
    }
};

// Same page object across a locale change means the page was reloaded in place; a different
// account gets a page with its details closed; an account removed from the state leaves no account
// page.
TEST(NativeAccountPage, ReloadsInPlaceAndTheDetailsKeepTheirStateOnlyForTheSameAccount) {
    PageRig r;
    r.go(AccountsRoute::account(QStringLiteral("claude-work")));
    auto* page = r.page<NativeAccountPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(r.root->pageIdentity(), QStringLiteral("account/claude-work"));
    EXPECT_FALSE(page->details()->expanded());
    EXPECT_EQ(page->reading().detailsTitle, QStringLiteral("Details"));
    ASSERT_TRUE(page->findChild<NativeUsageDetails*>()) << "the usage details stand inline in Details";
    page->details()->setExpanded(true);

    // Only the locale changes, to fr_FR: the page keeps its identity and its opened details, and
    // its texts switch language.
    r.store().setState(pageState(QStringLiteral("fr_FR")));
    settle();
    EXPECT_EQ(r.page<NativeAccountPage>(), page);
    EXPECT_TRUE(page->details()->expanded());
    EXPECT_EQ(page->reading().detailsTitle, QStringLiteral("Détails"));

    r.go(AccountsRoute::account(QStringLiteral("claude-personal")));
    auto* other = r.page<NativeAccountPage>();
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->details()->expanded());

    // Gone from the page state: the window says so instead of showing old data.
    r.store().setState(pageState(QStringLiteral("en_US"), [](AccountsPageState& p) {
        // Drops the account now on screen from the rows, so the window must leave its page.
        p.view.rows.removeIf([](const AccountView& a) { return a.id == u"claude-personal"; });
    }));
    settle();
    EXPECT_FALSE(r.page<NativeAccountPage>());
}

// The menu's refresh and rename entries act on the account the page shows, through the root's
// confirmation and rename flows.
TEST(NativeAccountPage, MenuEntriesActOnTheAccountAsThePageSawIt) {
    PageRig r;
    r.go(AccountsRoute::account(QStringLiteral("claude-work-cli")));
    auto* page = r.page<NativeAccountPage>();
    ASSERT_TRUE(page);
    QMenu menu;
    page->fillMenu(menu);
    ASSERT_FALSE(menu.actions().isEmpty());

    // A read that costs quota asks first.
    AccountView seen = *r.store().account(QStringLiteral("claude-work-cli"));
    ASSERT_TRUE(seen.readCost && *seen.readCost > 0);
    // Because this account's read has a positive cost, refresh raises a confirmation of the Read
    // case instead of sending at once; rejecting the alert drops it.
    page->act(NativeAccountMenuReading::Action::refresh);
    ASSERT_TRUE(r.root->confirmation());
    EXPECT_TRUE(std::holds_alternative<NativeConfirmCase::Read>(r.root->confirmation()->action));
    r.root->alert()->reject();
    settle();

    // Rename opens a sheet under the root's window, and the root tracks which account is being
    // renamed.
    page->act(NativeAccountMenuReading::Action::rename);
    ASSERT_TRUE(r.root->renaming());
    EXPECT_EQ(r.root->renaming()->id(), QStringLiteral("claude-work-cli"));
    auto* sheet = r.root->window()->findChild<NativeRenameSheet*>();
    ASSERT_TRUE(sheet);
    // Rejecting the sheet also clears the root's renaming state.
    sheet->reject();
    settle();
    EXPECT_FALSE(r.root->renaming());
}

TEST(NativeRenameSheet, StartsEmptyWhileAddressesAreHiddenAndSavesTheTrimmedLabelOnce) {
    // Addresses hidden, so the sheet offers no label and the field starts empty.
    PageRig r(pageState(QStringLiteral("en_US"), [](AccountsPageState& p) { p.emailsHidden = true; }));
    AccountView account = *r.store().account(QStringLiteral("claude-work"));
    auto sheet = std::make_unique<NativeRenameSheet>(r.store(), account);
    sheet->setAttribute(Qt::WA_DontShowOnScreen);
    sheet->show();
    settle();
    EXPECT_TRUE(sheet->field()->text().isEmpty());
    EXPECT_FALSE(sheet->saveButton()->isEnabled());
    // Tabs and spaces only: trimmed to nothing, so Save stays off.
    sheet->field()->setText(QStringLiteral(" \t "));
    EXPECT_FALSE(sheet->saveButton()->isEnabled());

    // Leading spaces and a trailing em space with spaces: the body check below shows every one of
    // them trimmed, leaving "Night shift".
    sheet->field()->setText(QStringLiteral("  Night shift\u2003 "));
    EXPECT_TRUE(sheet->saveButton()->isEnabled());
    const qsizetype before = r.rig.transport->requests().size();
    // A refusal is queued before Return, so the request fails and the store records an error
    // notice.
    r.rig.transport->answer(500, QByteArray("{\"error\":\"refused\"}"));
    press(sheet->field(), Qt::Key_Return);
    EXPECT_FALSE(sheet->isVisible()) << "the sheet closes at once";
    // The sheet is destroyed before the answer arrives: the request and its notice must not depend
    // on it.
    sheet.reset(); // the request outlives the sheet
    // Lets the queued answer through; exactly one request must have been sent.
    r.rig.passAnswerTime(std::chrono::milliseconds(5));
    settle();
    ASSERT_EQ(r.rig.transport->requests().size(), before + 1);
    const auto& sent = r.rig.transport->requests().last();
    EXPECT_EQ(sent.path, QStringLiteral("/api/accounts/rename"));
    ASSERT_TRUE(sent.body);
    EXPECT_NE(sent.body->indexOf("\"label\":\"Night shift\""), -1) << sent.body->toStdString();
    ASSERT_TRUE(r.store().notice());
    EXPECT_TRUE(r.store().notice()->error);
}

// With addresses shown, the field starts with the account's label, and Escape closes the sheet
// without sending anything.
TEST(NativeRenameSheet, StartsWithTheLabelAndEscapeSendsNothing) {
    PageRig r;
    AccountView account = *r.store().account(QStringLiteral("claude-work"));
    NativeRenameSheet sheet(r.store(), account);
    sheet.setAttribute(Qt::WA_DontShowOnScreen);
    sheet.show();
    settle();
    EXPECT_EQ(sheet.field()->text(), account.label);
    const qsizetype before = r.rig.transport->requests().size();
    press(sheet.field(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(r.rig.transport->requests().size(), before);
}

// The settings page mirrors the page state: a switch click sends a request but does not flip the
// switch itself, the wait-alert picker waits for an engine choice, and picking sends the minutes
// through the store callback.
TEST(NativeSettingsPage, SwitchesShowTheModelAndAWaitAlertReachesTheEngine) {
    // Sounds off in the state, so a click must ask to turn them on.
    PageRig r(pageState(QStringLiteral("en_US"), [](AccountsPageState& p) { p.sounds = false; }));
    QList<qint64> sent;
    r.store().setSendWaitAlert([&sent](qint64 minutes) { sent << minutes; });
    bool welcomed = false;
    r.store().setShowWelcome([&welcomed] { welcomed = true; });
    r.go(AccountsRoute::preferences());
    auto* page = r.page<NativeSettingsPage>();
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->soundsSwitch()->on());

    // A click asks the engine and leaves the switch as the page state has it.
    r.rig.transport->answer(200, QByteArray("{}"), std::chrono::milliseconds(50));
    page->soundsSwitch()->click();
    settle();
    EXPECT_FALSE(page->soundsSwitch()->on());
    EXPECT_EQ(r.rig.transport->requests().last().path, QStringLiteral("/api/accounts/sounds"));
    EXPECT_EQ(r.rig.transport->requests().last().body, QByteArray("{\"on\":true}"));

    // Without a choice from the engine the picker shows 5 minutes and is off.
    EXPECT_FALSE(page->waitAlertPicker()->isEnabled());
    EXPECT_EQ(page->waitAlertPicker()->currentIndex(), 2);
    // The picker is checked after both the recorded choice of 2 and the 60 ms, past the 50 ms
    // answer delay, have passed; index 1 is 2 in `kWaitAlerts`.
    r.store().recordWaitAlert(qint64(2));
    settle();
    r.rig.passAnswerTime(std::chrono::milliseconds(60));
    settle();
    EXPECT_TRUE(page->waitAlertPicker()->isEnabled());
    EXPECT_EQ(page->waitAlertPicker()->currentIndex(), 1);
    // Emitting `activated` stands in for a user's pick; index 0 sends 0 minutes, and the callback
    // runs before this returns.
    emit page->waitAlertPicker()->activated(0);
    EXPECT_EQ(sent, (QList<qint64>{0}));

    page->welcomeButton()->click();
    EXPECT_TRUE(welcomed);
}

// Keys as a keyboard gives them to the focused widget: `text` typed, or a key with modifiers.
void typeInto(QWidget* widget, const QString& text) {
    // Each character goes as its own press with key 0 and the character as text, so the line edit
    // inserts it as typed.
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &down);
    }
}

void pressWith(QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(widget, &down);
}

// The popover hides its sheets with it and shows them again at its next opening: the rename sheet then still holds
// what was typed, its cursor and selection where they were left, whether or not the account's label was offered at
// first; the next keys go on from there, and Save sends it. A sheet opened anew starts again from the label.
TEST(NativeRenameSheet, PutAwayAndShownAgainItKeepsWhatWasTyped) {
    // Each case types "Night shift", then moves back, then types `then`. With 5 Left presses the
    // cursor sits before "shift", so "late " gives "Night late shift"; with Shift those presses
    // select "shift", which "watch" replaces, giving "Night watch".
    const struct {
        const char* what;
        bool hidden; // addresses hidden: the field starts empty
        int back;    // Left presses after typing
        bool select; // with Shift
        const char* then;
        const char* saved;
    } cases[] = {
        {"the cursor at the end", false, 0, false, "s", "Night shifts"},
        {"the cursor moved back", false, 5, false, "late ", "Night late shift"},
        {"a part selected", false, 5, true, "watch", "Night watch"},
        {"addresses hidden", true, 0, false, "s", "Night shifts"},
    };
    // A fresh rig for each case, so no sheet or state carries over.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PageRig r(pageState(QStringLiteral("en_US"), [&c](AccountsPageState& p) { p.emailsHidden = c.hidden; }));
        r.go(AccountsRoute::account(QStringLiteral("claude-work")));
        // From the account's menu, as a user opens it.
        const auto openSheet = [&r]() -> QPointer<NativeRenameSheet> {
            auto* page = r.page<NativeAccountPage>();
            if (!page)
                return nullptr;
            page->act(NativeAccountMenuReading::Action::rename);
            settle();
            return r.root->window()->findChild<NativeRenameSheet*>();
        };
        QPointer<NativeRenameSheet> sheet = openSheet();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(test::spinUntil([&] { return sheet->isVisible(); }, std::chrono::seconds(2)));
        QLineEdit* field = sheet->field();
        // The whole label is selected, so the first key replaces it; with addresses hidden both
        // texts are empty.
        EXPECT_EQ(field->selectedText(), field->text()) << "the label offered whole, replaced by what is typed";
        typeInto(field, QStringLiteral("Night shift"));
        for (int i = 0; i < c.back; ++i)
            pressWith(field, Qt::Key_Left, c.select ? Qt::ShiftModifier : Qt::NoModifier);

        // Hide and show stand in for the popover closing and opening again.
        sheet->hide();
        settle();
        sheet->show();
        settle();
        // Still non-null: hiding did not delete the sheet, so `field` is still valid.
        ASSERT_TRUE(sheet);
        EXPECT_EQ(field->text(), QStringLiteral("Night shift"));
        EXPECT_EQ(sheet->focusWidget(), field);
        typeInto(field, QString::fromUtf8(c.then));
        EXPECT_EQ(field->text(), QString::fromUtf8(c.saved));

        const qsizetype before = r.rig.transport->requests().size();
        // A refusal again, so one request is sent and its body can be read.
        r.rig.transport->answer(500, QByteArray("{\"error\":\"refused\"}"));
        press(field, Qt::Key_Return);
        r.rig.passAnswerTime(std::chrono::milliseconds(5));
        settle();
        ASSERT_EQ(r.rig.transport->requests().size(), before + 1);
        const QByteArray body = r.rig.transport->requests().last().body.value_or(QByteArray());
        EXPECT_NE(body.indexOf(QByteArray("\"label\":\"") + c.saved + '"'), -1) << body.toStdString();

        // Opened anew, for the same account: from its label again.
        const QPointer<NativeRenameSheet> again = openSheet();
        ASSERT_TRUE(again);
        const AccountView account = *r.store().account(QStringLiteral("claude-work"));
        EXPECT_EQ(again->field()->text(), c.hidden ? QString() : account.label);
        again->reject();
        settle();
    }
}

// The rename sheet hangs over the popover as a sheet of it: a dialog of that window under its own title, with no
// frame of its own (so no minimise, maximise or second close button), modal to it; Escape closes it alone.
TEST(NativeRenameSheet, IsASheetOfThePopoverAndEscapeClosesItAlone) {
    PageRig r;
    r.go(AccountsRoute::account(QStringLiteral("claude-work")));
    auto* page = r.page<NativeAccountPage>();
    ASSERT_TRUE(page);
    page->act(NativeAccountMenuReading::Action::rename);
    settle();
    auto* sheet = r.root->window()->findChild<NativeRenameSheet*>();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(test::spinUntil([&] { return sheet->isVisible(); }, std::chrono::seconds(2)));
    // Parented to the root's window, so it moves and closes with it.
    EXPECT_EQ(sheet->parentWidget(), r.root->window());
    EXPECT_EQ(sheet->windowType(), Qt::Dialog);
    EXPECT_TRUE(sheet->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(sheet->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Rename account"));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    const QRect available = r.root->window()->screen()->availableGeometry();
    // Placed where `NativeSheet::placement` puts a sheet of this size over the window, within the
    // screen's free area.
    EXPECT_EQ(sheet->geometry(), NativeSheet::placement(r.root->window()->geometry(), sheet->size(), available));
    // Its title is drawn whole inside it.
    for (const QLabel* label : sheet->findChildren<QLabel*>())
        EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();

    const qsizetype before = r.rig.transport->requests().size();
    // Escape goes straight to the field; accepted means it was handled and did not reach the
    // window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(sheet->field(), &escape);
    settle();
    EXPECT_TRUE(escape.isAccepted());
    EXPECT_FALSE(r.root->renaming());
    // Only the sheet closed; the window is still up.
    EXPECT_TRUE(r.root->isVisible()) << "the window stays";
    EXPECT_EQ(r.rig.transport->requests().size(), before);
}

// In the dark scheme the settings page's scroll bar and its wait-alert picker are dark too, as the window is.
TEST(NativeSettingsPage, TheDarkSchemeDarkensTheScrollBarAndThePicker) {
    PageRig r;
    // The dark palette goes on the root, so the page and its controls take it from there.
    NativePalette::apply(r.root.get(), ColorScheme::dark);
    r.go(AccountsRoute::preferences());
    auto* page = r.page<NativeSettingsPage>();
    ASSERT_TRUE(page);
    // 320 px is shorter than the page, so the scroll bar must appear.
    r.root->resize(NativeAccountsRoot::kWidth, 320); // shorter than the page: the column scrolls
    settle();
    QScrollBar* bar = r.root->scrollArea()->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    QComboBox* picker = page->waitAlertPicker();
    // Scrolls the picker into view, so its pixels are in the grabbed image.
    r.root->scrollArea()->ensureWidgetVisible(picker);
    settle();
    const QImage image = r.root->grab().toImage();
    image.save(test::outputPath(QStringLiteral("window3/settings-scrolled-dark.png")));
    // Mean lightness (0 to 255) over the widget's rectangle, mapped into the root's coordinates to
    // match the image; `std::max(1, ...)` keeps an empty widget from dividing by zero.
    const auto mean = [&](const QWidget* widget) {
        const QRect area(widget->mapTo(r.root.get(), QPoint(0, 0)), widget->size());
        qint64 sum = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                sum += image.pixelColor(x, y).lightness();
        return int(sum / std::max(1, area.width() * area.height()));
    };
    // Below 90 of 255 counts as dark for both the bar and the picker.
    EXPECT_LT(mean(bar), 90) << "the scroll bar";
    EXPECT_LT(mean(picker), 90) << "the picker";
}

// Tab walks the window's own controls, each ringed while it holds the focus: the toolbar's back button and the
// settings page's switches.
TEST(NativeSettingsPage, TabRingsTheBackButtonAndTheSwitches) {
    PageRig r;
    r.go(AccountsRoute::preferences());
    // Hidden, then shown for real: focus and Tab need an active window, which an offscreen widget
    // never becomes.
    r.root->hide();
    r.root->setAttribute(Qt::WA_DontShowOnScreen, false);
    r.root->show();
    r.root->activateWindow();
    ASSERT_TRUE(test::spinUntil([&] { return r.root->isActiveWindow(); }, std::chrono::seconds(5)));
    // The window's activation focused its first control without a ring; Tab goes round from there.
    ASSERT_TRUE(QApplication::focusWidget());
    int switches = 0;
    bool back = false;
    // At most 40 Tab presses, so a focus chain that never reaches the back button ends the loop
    // instead of spinning.
    for (int step = 0; step < 40 && !back; ++step) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(QApplication::focusWidget(), &tab);
        settle();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        // Any focused widget that has a focus ring must show it lit.
        if (const NativeFocusRing* ring = NativeFocusRing::of(focused)) {
            EXPECT_TRUE(ring->lit()) << focused->metaObject()->className();
        }
        // The bool adds 1 for each step that lands on a switch.
        switches += qobject_cast<NativeSwitch*>(focused) != nullptr;
        back = focused == r.root->backButton();
    }
    EXPECT_TRUE(back) << "Tab comes round to the back button";
    EXPECT_GE(switches, 2) << "the sound and notification switches at least";
}

// Looks at the pages: written under the test output folder for the eye, nothing compared.
TEST(NativeAccountPage, RendersLightAndDarkInBothLanguages) {
    const QString folder = test::outputPath(QStringLiteral("window3"));
    QDir().mkpath(folder);
    // Two locales by two schemes: four rigs, each writing its own set of images.
    for (const char* locale : {"en_US", "fr_FR"})
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            // One account refused, one at the wall above its window, with hidden addresses.
            PageRig r(pageState(QString::fromUtf8(locale), [](AccountsPageState& p) {
                p.emailsHidden = true;
                for (AccountView& a : p.view.rows) {
                    if (a.id == u"claude-personal")
                        a.refusal = QStringLiteral("auth");
                    // Guarded, so a fixture without counters or windows is left as it is.
                    if (a.id == u"claude-work" && !a.counters.isEmpty() && !a.counters[0].windows.isEmpty())
                        a.counters[0].windows[0].used = 1.2;
                }
            }));
            KitEnvironment::setScheme(r.root.get(), scheme);
            const QString tag = QString::fromUtf8(locale) +
                                (scheme == ColorScheme::dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
            for (const char* id : {"claude-work", "claude-work-cli", "claude-personal"}) {
                r.go(AccountsRoute::account(QString::fromUtf8(id)));
                if (auto* page = r.page<NativeAccountPage>())
                    page->details()->setExpanded(true);
                settle();
                // 1600 px tall, so the whole page fits in the first image.
                r.root->resize(NativeAccountsRoot::kWidth, 1600);
                settle();
                r.root->grab().save(folder + u'/' + QString::fromUtf8(id) + u'-' + tag + QStringLiteral(".png"));
                // At the height its content asks for, as the popover sizes itself.
                const int chrome = r.root->height() - r.root->scrollArea()->height();
                r.root->resize(NativeAccountsRoot::kWidth, int(r.root->contentHeight()) + chrome);
                settle();
                const QList<test::CutText> cut = test::cutTexts(*r.root);
                EXPECT_TRUE(cut.isEmpty()) << id << " " << tag.toStdString() << "\n" << test::describe(cut);
                // Shorter than the page, as on a small screen: the scroll bar takes its width from the column.
                r.root->resize(NativeAccountsRoot::kWidth, chrome + int(r.root->contentHeight()) / 2);
                settle();
                EXPECT_TRUE(r.root->scrollArea()->verticalScrollBar()->isVisible()) << id;
                r.root->grab().save(folder + u'/' + QString::fromUtf8(id) + u'-' + tag + QStringLiteral("-scrolled.png"));
                const QList<test::CutText> scrolled = test::cutTexts(*r.root);
                EXPECT_TRUE(scrolled.isEmpty()) << id << " " << tag.toStdString() << " scrolled\n"
                                                << test::describe(scrolled);
            }
            // A standalone sheet with the same scheme, grabbed and checked for cut text like the
            // pages.
            NativeRenameSheet sheet(r.store(), *r.store().account(QStringLiteral("claude-work")));
            sheet.setAttribute(Qt::WA_DontShowOnScreen);
            KitEnvironment::setScheme(&sheet, scheme);
            sheet.show();
            settle();
            sheet.grab().save(folder + QStringLiteral("/rename-") + tag + QStringLiteral(".png"));
            EXPECT_TRUE(test::cutTexts(sheet).isEmpty()) << "rename " << tag.toStdString() << "\n"
                                                         << test::describe(test::cutTexts(sheet));
            sheet.reject();
            // The settings page last, in the same locale and scheme.
            r.go(AccountsRoute::preferences());
            r.root->grab().save(folder + QStringLiteral("/settings-") + tag + QStringLiteral(".png"));
            EXPECT_TRUE(test::cutTexts(*r.root).isEmpty()) << "settings " << tag.toStdString() << "\n"
                                                           << test::describe(test::cutTexts(*r.root));
        }
}

} // namespace
} // namespace ombrix
