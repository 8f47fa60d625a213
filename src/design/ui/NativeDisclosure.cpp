#include "design/ui/NativeDisclosure.h"

#include "design/ui/NativeSymbol.h"

#include <QHBoxLayout>
#include <QLayout>

namespace ombrix {

namespace {

constexpr qreal kChevron = 9;
constexpr int kChevronFrame = 12;
constexpr int kGap = 4;

// A flat button that lays out its children and paints nothing of its own.
class DisclosureHeader : public QAbstractButton {
public:
    using QAbstractButton::QAbstractButton;

protected:
    void paintEvent(QPaintEvent*) override {}
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QSize(); }
};

} // namespace

NativeDisclosure::NativeDisclosure(const QFont& labelFont, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new DisclosureHeader(this);
    m_header->setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(m_header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGap);
    m_chevron = new NativeSymbol({QStringLiteral("chevron.right"), kChevron, SymbolIcons::Weight::semibold,
                                  NativeTone::secondary, QSize(kChevronFrame, kChevronFrame)},
                                 m_header);
    m_label = new NativeText(labelFont, NativeTone::secondary, m_header);
    row->addWidget(m_chevron);
    row->addWidget(m_label);
    row->addStretch(1);
    column->addWidget(m_header);
    m_content = new QWidget(this);
    m_contentLayout = new QVBoxLayout(m_content);
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_content->setVisible(false);
    column->addWidget(m_content);
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
}

void NativeDisclosure::setLabel(const QString& label) { m_label->setShown(label); }

void NativeDisclosure::setExpanded(bool expanded) {
    if (m_expanded == expanded)
        return;
    m_expanded = expanded;
    m_chevron->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_content->setVisible(expanded);
    emit expandedChanged(expanded);
}

} // namespace ombrix
