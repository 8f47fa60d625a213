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

const AccountsInstallOffer kOffer{"Install the ombrix command?",
                                  "The command will be available in your terminal: <b>x</b>", "Install and copy",
                                  "Cancel"};

QAbstractButton* buttonNamed(QMessageBox& box, const QString& text) {
    for (auto* button : box.buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

void press(QWidget* target, int key) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &down);
    QApplication::sendEvent(target, &up);
}

TEST(AccountsInstallOfferBox, ReturnPressesNothingAndEscapeCancels) {
    QPointer<QMessageBox> box = AccountsInstallOfferBox::create(kOffer);
    box->show();
    QApplication::processEvents();
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->text(), kOffer.message);
    EXPECT_EQ(box->informativeText(), kOffer.informative);
    for (auto* label : box->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    auto* install = qobject_cast<QPushButton*>(buttonNamed(*box, kOffer.install));
    auto* cancel = buttonNamed(*box, kOffer.cancel);
    ASSERT_TRUE(install && cancel);
    EXPECT_FALSE(install->isDefault());
    EXPECT_EQ(box->focusWidget(), cancel);
    box->grab().save(test::outputPath("install-offer.png"));

    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        press(box->focusWidget() ? box->focusWidget() : box.data(), key);
        press(box.data(), key);
    }
    QApplication::processEvents();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->clickedButton(), nullptr);

    press(box.data(), Qt::Key_Escape);
    EXPECT_EQ(box->clickedButton(), cancel);
    EXPECT_FALSE(AccountsInstallOfferBox::accepted(*box));
    EXPECT_TRUE(test::spinUntil([&] { return box.isNull(); }));
}

TEST(AccountsInstallOfferBox, AnswersYesOnlyForTheInstallingButton) {
    for (const bool install : {true, false}) {
        bool answered = false;
        bool answer = !install;
        auto ask = [&]() -> QCoro::Task<> {
            answer = co_await AccountsInstallOfferBox::ask(kOffer);
            answered = true;
        };
        auto task = ask();
        QMessageBox* box = nullptr;
        ASSERT_TRUE(test::spinUntil([&] {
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
    ASSERT_TRUE(test::spinUntil([&] { return window->findChild<QMessageBox*>() != nullptr; }));
    delete window;
    ASSERT_TRUE(test::spinUntil([&] { return answered; }));
    EXPECT_FALSE(answer);
}

} // namespace
} // namespace ombrix
