#include "accounts/secondary/ui/NativeFlowMessage.h"

#include "design/Brand.h"
#include "design/OmbPalette.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"

namespace ombrix {

NativeFlowMessage::NativeFlowMessage(const QString& text, bool error, QWidget* parent)
    : QLabel(parent), m_error(error) {
    // Service texts are never markup.
    setTextFormat(Qt::PlainText);
    setText(text);
    setFont(Brand::body(OmbTokens::TextSize::control));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setCursor(Qt::IBeamCursor);
    // A word longer than the line (a path) must not widen the popover: the width is the layout's to give, and the
    // height follows from it.
    setMinimumWidth(1);
    QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QColor NativeFlowMessage::color() const {
    const OmbPalette tokens = OmbPalette::of(KitEnvironment::scheme(this));
    return m_error ? tokens.out.color() : tokens.text2.color();
}

void NativeFlowMessage::paintEvent(QPaintEvent* event) {
    // The scheme may change under a shown message.
    KitEnvironment::setTextColor(this, color());
    QLabel::paintEvent(event);
}

} // namespace ombrix
