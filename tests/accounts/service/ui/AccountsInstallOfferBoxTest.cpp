/*
 * Tests the install offer dialog. Its texts are shown as plain text, and no button is the default.
 * Return and Enter act only on the focused button, and Escape cancels. The awaited `ask` answers
 * true only for the installing button, and a box that goes away with its parent window unanswered
 * counts as false. Each test finds the buttons by their text, drives the box with synthetic keys
 * or clicks, and spins the event loop until the box is gone or the answer has come.
 */
#include "accounts/service/ui/AccountsInstallOfferBox.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace ombrix {
namespace {

// The informative text holds markup; the first test expects it shown as given, never rendered as
// rich text.
const AccountsInstallOffer kOffer{"Install the ombrix command?",
                                  "The command will be available in your terminal: <b>x</b>", "Install and copy",
                                  "Cancel"};

// Finds a button by its visible text, so the offer's install and cancel texts must differ; returns
// null when no button matches.
QAbstractButton* buttonNamed(QMessageBox& box, const QString& text) {
    for (auto* button : box.buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Sends the press and the release straight to the given widget, so the key goes where the test
// says, not to whatever the window system focuses.
void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

// No button is the default and the focus starts on Cancel, so a stray Return installs nothing; Return presses the
// button that holds the focus, Escape cancels.
TEST(AccountsInstallOfferBox, ReturnPressesTheFocusedButtonOnlyAndEscapeCancels) {
    const struct Case {
        const char* name;
        const char* focusOn; // none: where the box put it
        int key;
        bool accepted;
    } cases[] = {
        {"Return where the box put the focus", nullptr, Qt::Key_Return, false},
        {"Enter where the box put the focus", nullptr, Qt::Key_Enter, false},
        {"Return on the installing button", "install", Qt::Key_Return, true},
        {"Escape on the installing button", "install", Qt::Key_Escape, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QPointer turns null once the box deletes itself, which the last check of each case waits
        // for.
        QPointer<QMessageBox> box = AccountsInstallOfferBox::create(kOffer);
        box->show();
        QApplication::processEvents();
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->text(), kOffer.message);
        EXPECT_EQ(box->informativeText(), kOffer.informative);
        // Every label, the box's own ones included, must be plain text, so markup in the offer
        // never renders.
        for (auto* label : box->findChildren<QLabel*>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        auto* install = qobject_cast<QPushButton*>(buttonNamed(*box, kOffer.install));
        auto* cancel = buttonNamed(*box, kOffer.cancel);
        ASSERT_TRUE(install && cancel);
        EXPECT_FALSE(install->isDefault());
        EXPECT_EQ(box->defaultButton(), nullptr);
        EXPECT_EQ(box->focusWidget(), cancel);
        // Tab focus moves the focus to the installing button. When the focus stays where the box
        // put it, a screenshot of the box as first shown is saved instead.
        if (c.focusOn)
            install->setFocus(Qt::TabFocusReason);
        else
            box->grab().save(test::outputPath("install-offer.png"));

        press(box->focusWidget(), c.key);
        ASSERT_TRUE(box);
        // An Escape on the installing button still records Cancel as the clicked button.
        EXPECT_EQ(box->clickedButton(), c.accepted ? static_cast<QAbstractButton*>(install) : cancel);
        EXPECT_EQ(AccountsInstallOfferBox::accepted(*box), c.accepted);
        // Answering by key must also close and delete the box.
        EXPECT_TRUE(test::spinUntil([&] { return box.isNull(); }));
    }
}

TEST(AccountsInstallOfferBox, AnswersYesOnlyForTheInstallingButton) {
    for (const bool install : {true, false}) {
        bool answered = false;
        // Starts opposite to the expected answer, so a result that was never stored fails the
        // check.
        bool answer = !install;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await AccountsInstallOfferBox::ask(kOffer);
            answered = true;
        };
        auto task = ask();
        QMessageBox* box = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
            // `ask` shows the box modally, so it is found as the active modal widget rather than
            // through a reference.
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box != nullptr;
        }));
        buttonNamed(*box, install ? kOffer.install : kOffer.cancel)->click();
        ASSERT_TRUE(test::spinUntil([&] { return answered; }));
        EXPECT_EQ(answer, install);
    }
}

TEST(AccountsInstallOfferBox, ABoxThatGoesWithItsWindowUnansweredIsARefusal) {
    auto* window = new QWidget;
    window->show();
    bool answered = false;
    bool answer = true;
    auto ask = [&]() -> QCoro::Task<> {
        answer = co_await AccountsInstallOfferBox::ask(kOffer, window);
        answered = true;
    };
    auto task = ask();
    // The box is made a child of the given window.
    ASSERT_TRUE(test::spinUntil([&] { return window->findChild<QMessageBox*>() != nullptr; }));
    // Deleting the window takes its child box with it, without any button clicked; `ask` must
    // still finish, and with a refusal.
    delete window;
    ASSERT_TRUE(test::spinUntil([&] { return answered; }));
    EXPECT_FALSE(answer);
}

} // namespace
} // namespace ombrix
