/*
 * Builds and refreshes one agent card that acts as a single row button. The constructor lays out a
 * title line (symbol, name, a stretch, the sessions text and a chevron) over a headline, a caption
 * and a meter. `setReading` keeps the reading for `reading()` and retells every part from it. The
 * caption and the meter are hidden when the reading has none. The accessible texts are written
 * only when they change.
 */
#include "accounts/window/ui/NativeAgentCard.h"

#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace HomeLook = NativeWindowLook::Home;
using NativeWindowLook::textFont;

} // namespace

NativeAgentCard::NativeAgentCard(QWidget* parent) : NativeRowButton(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(HomeLook::cardSpacing);
    auto* title = new QHBoxLayout;
    title->setSpacing(HomeLook::titleSpacing);
    m_symbol = new NativeSymbol({QString(), HomeLook::symbolSize, SymbolIcons::Weight::medium, NativeTone::secondary,
                                 QSize(HomeLook::symbolFrame, HomeLook::symbolFrame)},
                                this);
    m_name = new NativeText(textFont(HomeLook::nameSize, QFont::DemiBold, HomeLook::nameTracking), NativeTone::primary,
                            this);
    m_sessions = new NativeText(textFont(NativeWindowLook::body), NativeTone::secondary, this);
    // The fixed size keeps the sessions text at its own width, so the stretch before it pushes it
    // to the trailing edge, beside the chevron.
    m_sessions->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    title->addWidget(m_symbol);
    title->addWidget(m_name);
    title->addStretch(1);
    title->addWidget(m_sessions);
    title->addWidget(new NativeSymbol(
        {QStringLiteral("chevron.right"), HomeLook::chevronSize, SymbolIcons::Weight::semibold, NativeTone::tertiary},
        this));
    m_headline = new NativeText(textFont(HomeLook::headlineSize, QFont::DemiBold, HomeLook::headlineTracking),
                                NativeTone::primary, this);
    // The headline wraps to at most two lines; its full detail is left to the tooltip and the
    // accessible description.
    m_headline->setMaxLines(2);
    m_caption = new NativeText(textFont(NativeWindowLook::body), NativeTone::secondary, this);
    m_caption->setMaxLines(0);
    m_meter = new NativeMeter(0, std::nullopt, HomeLook::meterHeight, {}, this);
    column->addLayout(title);
    column->addWidget(m_headline);
    column->addWidget(m_caption);
    column->addWidget(m_meter);
}

void NativeAgentCard::setReading(const NativeAgentCardReading& r) {
    m_reading = r;
    m_symbol->setSymbol(r.symbol);
    // A reading with `brandTint` colours the symbol with the `claude` tone; any other reading puts
    // it back to secondary.
    m_symbol->setTone(r.brandTint ? NativeTone::claude : NativeTone::secondary);
    m_name->setShown(r.name);
    m_sessions->setShown(r.sessions);
    m_headline->setShown(r.headline);
    m_headline->setTip(r.detail);
    m_headline->setAccessibleDescription(r.detail);
    m_caption->setVisible(r.caption.has_value());
    m_caption->setShown(r.caption.value_or(QString()));
    m_caption->setTip(r.coverage);
    m_caption->setAccessibleDescription(r.coverage);
    m_meter->setVisible(r.meter.has_value());
    if (r.meter) {
        m_meter->setValue(r.meter->value);
        // An exhausted meter is tinted with the warning colour; otherwise `nullopt` returns the
        // meter to its own tint, so a meter that recovers loses the warning.
        m_meter->setTint(r.meter->exhausted ? std::optional(nativeColor(NativeTone::warning, this)) : std::nullopt);
        m_meter->setAccessibleName(r.meter->label);
        // The tooltip is set only when it differs.
        if (m_meter->toolTip() != r.meter->tooltip)
            m_meter->setToolTip(r.meter->tooltip);
    }
    // Told as the card reads: the kind's name, then its sessions, balance and caption.
    if (accessibleName() != r.name)
        setAccessibleName(r.name);
    // For example, sessions "2 sessions", headline "$4 left" and caption "Resets in 3 h" give a
    // description of those three lines joined by newlines. Without a caption, the description has
    // only the first two.
    QStringList told{r.sessions, r.headline};
    if (r.caption)
        told << *r.caption;
    const QString description = told.join(u'\n');
    if (accessibleDescription() != description)
        setAccessibleDescription(description);
}

} // namespace ombrix
