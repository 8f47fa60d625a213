/*
 * Shows the lines that usageDetails makes from a transcript usage reading, either inline or inside
 * a collapsible disclosure. Each setUsage recomputes the lines but rebuilds the child widgets only
 * when they differ from the last list shown, so repeated updates with equal data leave the widgets
 * alone. Plain and title lines become text widgets, and each share line becomes one row of a name,
 * a meter and a percentage.
 */
#include "accounts/window/ui/NativeUsageDetails.h"

#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/LayoutEmptying.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativeText.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace UsageLook = NativeWindowLook::Usage;
using NativeWindowLook::body;
using NativeWindowLook::textFont;
using Style = AccountUsageLine::Style;

} // namespace

NativeUsageDetails::NativeUsageDetails(AccountsStore& store, bool embedded, QWidget* parent)
    : NativeUsagePane(parent), m_store(store) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The line host owns the layout that setUsage empties and refills; it is parented to this pane
    // when embedded, otherwise it becomes the disclosure's content.
    m_lineHost = new QWidget;
    auto* lines = new QVBoxLayout(m_lineHost);
    lines->setContentsMargins(0, UsageLook::top, 0, 0);
    lines->setSpacing(UsageLook::spacing);
    if (embedded) {
        m_lineHost->setParent(this);
        column->addWidget(m_lineHost);
    } else {
        // The English title here is only the first one shown: every setUsage replaces it with the
        // store's wording.
        m_disclosure = new NativeDisclosure(QStringLiteral("Measurement details"), m_lineHost, this);
        m_disclosure->setTitleLook(textFont(body), true);
        column->addWidget(m_disclosure);
    }
}

void NativeUsageDetails::setUsage(const std::optional<AccountUsageByTranscriptView>& usage) {
    const AccountsPresentation presentation = m_store.presentation();
    // The title is set before the equality check, so a change of wording reaches the disclosure
    // even when the lines themselves are unchanged.
    if (m_disclosure)
        m_disclosure->setTitle(
            m_store.text(QStringLiteral("Détails de mesure"), QStringLiteral("Measurement details")));
    QList<AccountUsageLine> lines =
        usageDetails(usage ? &*usage : nullptr, presentation.wording(double(QDateTime::currentMSecsSinceEpoch())));
    // m_built forces the first call to build even when it yields an empty list, which would
    // otherwise equal the default m_lines and return early.
    if (m_built && lines == m_lines)
        return;
    m_built = true;
    m_lines = std::move(lines);
    QLayout* layout = m_lineHost->layout();
    emptyLayout(*layout);
    for (const AccountUsageLine& line : m_lines) {
        if (line.style != Style::Share) {
            // Title lines are demi-bold and all other non-share lines normal weight, both at the
            // body size of 13.
            auto* text = new NativeText(textFont(body, line.style == Style::Title ? QFont::DemiBold : QFont::Normal),
                                        NativeTone::secondary, m_lineHost);
            text->setMaxLines(0);
            text->setShown(line.text);
            layout->addWidget(text);
            continue;
        }
        auto* share = new QWidget(m_lineHost);
        auto* row = new QHBoxLayout(share);
        row->setContentsMargins(0, 0, 0, 0);
        auto* name = new NativeText(textFont(body), NativeTone::secondary, share);
        // The name keeps to one line so the meter and percentage stay on the row; the stretch
        // pushes those two to the right edge.
        name->setMaxLines(1);
        name->setShown(line.text);
        auto* meter = new NativeMeter(line.share, std::nullopt, UsageLook::meterHeight, line.percent, share);
        // Every share meter is fixed at 50 wide and 3 high, so the meters of all share rows line
        // up.
        meter->setFixedWidth(UsageLook::meterWidth);
        auto* percent = new NativeText(textFont(body), NativeTone::secondary, share);
        percent->setFigures(true);
        percent->setShown(line.percent);
        row->addWidget(name);
        row->addStretch(1);
        row->addWidget(meter);
        row->addWidget(percent);
        layout->addWidget(share);
    }
}

} // namespace ombrix
