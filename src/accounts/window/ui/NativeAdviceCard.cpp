/*
 * Builds and refreshes the card for a suggested move. The constructor stacks a title, a benefit
 * line, one button and a Details disclosure in a column wrapped in a surface. `setGesture` retells
 * all of them from a reading on each page reload and keeps the gesture it was given. A click hands
 * that kept gesture to the `act` callback, so the button has an effect only after `setGesture` has
 * run once.
 */
#include "accounts/window/ui/NativeAdviceCard.h"

#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/NativeDisclosure.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace AdviceLook = NativeWindowLook::Advice;
using NativeWindowLook::textFont;

} // namespace

NativeAdviceCard::NativeAdviceCard(Act act, QWidget* parent) : QWidget(parent), m_act(std::move(act)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AdviceLook::spacing);
    m_title = new NativeText(textFont(NativeWindowLook::body, QFont::Medium), NativeTone::primary, content);
    m_title->setMaxLines(0);
    m_benefit = new NativeText(textFont(NativeWindowLook::body), NativeTone::secondary, content);
    m_benefit->setMaxLines(0);
    // The click reads `m_gesture` when it happens, not when the button is made, so it always
    // carries out the gesture from the latest `setGesture`. Before any gesture, or without an
    // `act`, it does nothing.
    m_button = new PillButton(QString(), false, [this] {
        if (m_gesture && m_act)
            m_act(*m_gesture);
    });
    m_button->setParent(content);
    auto* details = new QWidget;
    m_detailLines = new QVBoxLayout(details);
    m_detailLines->setContentsMargins(0, AdviceLook::detailsTop, 0, 0);
    m_detailLines->setSpacing(AdviceLook::detailsSpacing);
    m_details = new NativeDisclosure(QString(), details, content);
    m_details->setTitleLook(textFont(NativeWindowLook::small), true);
    column->addWidget(m_title);
    column->addWidget(m_benefit);
    column->addWidget(m_button, 0, Qt::AlignLeading);
    column->addWidget(m_details);
    outer->addWidget(new NativeSurface(content, this));
}

void NativeAdviceCard::setGesture(const AccountsGesture& gesture, const NativeAdviceReading& r, bool busy) {
    m_gesture = gesture;
    m_title->setShown(r.title);
    m_benefit->setVisible(r.benefit.has_value());
    m_benefit->setShown(r.benefit.value_or(QString()));
    // The label and the geometry change only when the text differs, so a reload with the same
    // reading does not make the layout measure the button again.
    if (m_button->text() != r.button) {
        m_button->setText(r.button);
        m_button->updateGeometry();
    }
    // While the store is busy the button is disabled, yet it keeps its label.
    m_button->setEnabled(!busy);
    m_details->setTitle(r.disclosure);
    // The lines are kept and retold in place; their number changes with the walls that lie ahead.
    while (m_lines.size() < r.details.size()) {
        auto* line = new NativeText(textFont(NativeWindowLook::body), NativeTone::secondary, m_details->content());
        line->setMaxLines(0);
        m_detailLines->addWidget(line);
        m_lines << line;
    }
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const bool used = i < r.details.size();
        m_lines[i]->setVisible(used);
        if (used)
            m_lines[i]->setShown(r.details[i]);
    }
}

} // namespace ombrix
