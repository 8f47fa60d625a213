#include "accounts/secondary/ui/SecondaryContent.h"

#include "accounts/secondary/ui/NativeFlowMessage.h"
#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/NativeSpinner.h"

#include <QVBoxLayout>
#include <QWidget>

namespace ombrix::SecondaryContent {

QVBoxLayout* renew(QWidget* host, QWidget*& content, bool enabled, int verticalPadding, int spacing) {
    if (content) {
        content->hide();
        host->layout()->removeWidget(content);
        content->deleteLater();
    }
    content = new QWidget(host);
    content->setFont(Brand::body(OmbTokens::TextSize::control));
    content->setEnabled(enabled);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, verticalPadding, 0, verticalPadding);
    column->setSpacing(spacing);
    column->setAlignment(Qt::AlignTop);
    return column;
}

void place(QWidget* host, QWidget* content) {
    host->layout()->addWidget(content);
    content->show();
}

void addSpinner(QVBoxLayout* column, QWidget* content) {
    auto* spinner = new NativeSpinner(NativeSpinner::Size::small, content);
    spinner->setObjectName(QStringLiteral("spinner"));
    column->addWidget(spinner, 0, Qt::AlignLeft);
}

void addError(QVBoxLayout* column, QWidget* content, const QString& shown) {
    auto* message = new NativeFlowMessage(shown, true, content);
    message->setObjectName(QStringLiteral("error"));
    column->addWidget(message);
}

} // namespace ombrix::SecondaryContent
