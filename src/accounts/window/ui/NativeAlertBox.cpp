#include "accounts/window/ui/NativeAlertBox.h"

#include "design/ui/NativeBoxFrame.h"
#include "design/ui/NativeReturnKey.h"
#include "design/ui/NativeTone.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace ombrix {

namespace {

constexpr char kPrimary[] = "ombrixAlertPrimary";

} // namespace

QMessageBox* NativeAlertBox::create(const NativeAlert& alert, QWidget* parent) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText); // names and paths come from the engine
    box->setIcon(QMessageBox::NoIcon);
    box->setText(alert.title);
    box->setInformativeText(alert.message);
    // The box's text format does not reach the informative line, which would read a name as markup.
    for (auto* label : box->findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    // Not an accept role: the button box would make the first accepting button the default one when shown.
    QPushButton* primary =
        box->addButton(alert.primary, alert.destructive ? QMessageBox::DestructiveRole : QMessageBox::ActionRole);
    QPushButton* cancel = box->addButton(alert.cancel, QMessageBox::RejectRole);
    primary->setObjectName(QLatin1String(kPrimary));
    // No button becomes the default by taking the focus; the one that holds the focus answers Return.
    for (QPushButton* button : {primary, cancel})
        button->setAutoDefault(false);
    NativeReturnKey::install(box);
    if (alert.destructive) {
        QPalette red = primary->palette();
        red.setColor(QPalette::ButtonText, nativeColor(NativeTone::destructive, box));
        primary->setPalette(red);
    }
    box->setEscapeButton(cancel);
    const bool primaryDefault = alert.primaryDefault && !alert.destructive;
    box->setDefaultButton(primaryDefault ? primary : nullptr);
    (primaryDefault ? primary : cancel)->setFocus(Qt::OtherFocusReason);
    box->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    // Last: the box's own modality setter puts back the flags of a plain dialog.
    NativeBoxFrame::frame(box, alert.title);
    return box;
}

bool NativeAlertBox::confirmed(const QMessageBox& box) {
    const auto* clicked = box.clickedButton();
    return clicked && clicked->objectName() == QLatin1String(kPrimary);
}

void NativeAlertBox::withdraw(QMessageBox* box, const QObject* asker) {
    if (!box)
        return;
    QObject::disconnect(box, nullptr, asker, nullptr);
    box->done(QDialog::Rejected);
}

} // namespace ombrix
