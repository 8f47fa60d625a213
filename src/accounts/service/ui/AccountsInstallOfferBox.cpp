#include "accounts/service/ui/AccountsInstallOfferBox.h"

#include "design/ui/NativeBoxFrame.h"
#include "design/ui/NativeReturnKey.h"

#include <QCoroFuture>
#include <QFuture>
#include <QLabel>
#include <QMessageBox>
#include <QPromise>
#include <QPushButton>

#include <memory>

namespace ombrix {

namespace {

constexpr char kInstallButton[] = "ombrixInstallButton";

} // namespace

QMessageBox* AccountsInstallOfferBox::create(const AccountsInstallOffer& offer, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText); // the path comes from the engine
    box->setIcon(QMessageBox::NoIcon);
    box->setText(offer.message);
    box->setInformativeText(offer.informative);
    // The box's text format does not reach the informative line, which would read the path as markup.
    for (auto* label : box->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Not an accept role: the button box would make the first accepting button the default one when shown.
    QPushButton* install = box->addButton(offer.install, QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(offer.cancel, QMessageBox::RejectRole);
    install->setObjectName(QLatin1String(kInstallButton));
    // No default button, and none becomes one by taking the focus; the one that holds the focus answers Return.
    for (QPushButton* button : {install, cancel})
        button->setAutoDefault(false);
    NativeReturnKey::install(box);
    box->setEscapeButton(cancel);
    box->setDefaultButton(static_cast<QPushButton*>(nullptr));
    cancel->setFocus(Qt::OtherFocusReason);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Last: the box's own modality setter puts back the flags of a plain dialog.
    NativeBoxFrame::frame(box, offer.message);
    return box;
}

bool AccountsInstallOfferBox::accepted(const QMessageBox& box) {
    const auto* clicked = box.clickedButton();
    return clicked && clicked->objectName() == QLatin1String(kInstallButton);
}

QCoro::Task<bool> AccountsInstallOfferBox::ask(AccountsInstallOffer offer, QWidget* parent) {
    QMessageBox* box = create(offer, parent);
    // The answer is settled once: by the user, or as a refusal when the box goes with its parent unanswered.
    auto answer = std::make_shared<QPromise<bool>>();
    QFuture<bool> answered = answer->future();
    answer->start();
    const auto settle = [answer](bool chosen) {
        if (answer->future().isFinished())
            return;
        answer->addResult(chosen);
        answer->finish();
    };
    QObject::connect(box, &QDialog::finished, box, [box, settle] { settle(accepted(*box)); });
    QObject::connect(box, &QObject::destroyed, [settle] { settle(false); });
    box->open();
    co_return co_await answered;
}

} // namespace ombrix
