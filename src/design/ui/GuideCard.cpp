/*
 * A fixed-size card that paints its own background, candy border and app icon, with a bold title
 * and a wrapping detail line laid out beside an empty child widget that marks where the icon sits.
 * The card filters that child's mouse events. A press records the point, and a left-button move
 * past the platform's drag distance starts a drag that carries the running executable's file URL
 * and a picture of the icon area. Text colours are set from the current scheme on every paint, so
 * a scheme change reaches the labels on the next repaint.
 */
#include "design/ui/GuideCard.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/OmbIcon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

namespace ombrix {

namespace {

// Border width in points, drawn inside the card's edge.
constexpr qreal kBorder = 1.5;

} // namespace

GuideCard::GuideCard(const QString& title, const QString& detail, std::optional<QString> drag, QWidget* parent)
    : QWidget(parent), m_title(title), m_drag(std::move(drag)) {
    setFixedSize(cardSize);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(OmbTokens::Space::s16), 0, int(OmbTokens::Space::s16), 0);
    row->setSpacing(int(OmbTokens::Space::s12 + 2));

    // The card draws the icon itself, so that its glow spreads over the card; this place takes the drag.
    m_icon = new QWidget(this);
    m_icon->setFixedSize(int(OmbTokens::Space::s48), int(OmbTokens::Space::s48));
    m_icon->setCursor(Qt::OpenHandCursor);
    // The card filters the icon's events, so its mouse presses and moves arrive in `eventFilter`.
    m_icon->installEventFilter(this);
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    // Stretches above and below the two labels centre them vertically in the row.
    texts->addStretch();
    m_titleLabel = new QLabel(title, this);
    // Plain text, so a title is never read as rich text.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setFont(Brand::body(OmbTokens::TextSize::control, QFont::DemiBold));
    m_detailLabel = new QLabel(detail, this);
    m_detailLabel->setTextFormat(Qt::PlainText);
    m_detailLabel->setFont(Brand::body(OmbTokens::TextSize::detail));
    m_detailLabel->setWordWrap(true);
    texts->addWidget(m_titleLabel);
    texts->addWidget(m_detailLabel);
    texts->addStretch();
    row->addLayout(texts, 1);
    // Gives the icon its tooltip from the start.
    setDrag(m_drag);
}

// Without a drag text the title serves: a card titled "Settings" with no drag text shows
// "Settings".
QString GuideCard::iconHelp() const { return m_drag.value_or(m_title); }

void GuideCard::setDrag(std::optional<QString> drag) {
    m_drag = std::move(drag);
    m_icon->setToolTip(iconHelp());
}

void GuideCard::restyleTexts() {
    const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
    KitEnvironment::setTextColor(m_titleLabel, palette.text.color());
    KitEnvironment::setTextColor(m_detailLabel, palette.text2.color());
}

void GuideCard::paintEvent(QPaintEvent*) {
    // `setTextColor` touches a label's palette only when the colour really changes, so calling it
    // on every paint does not cause endless repaints.
    restyleTexts();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const OmbPalette palette = OmbPalette::of(KitEnvironment::scheme(this));
    const QRectF card(rect());
    QPainterPath shape;
    shape.addRoundedRect(card, OmbTokens::Radius::guide, OmbTokens::Radius::guide);
    // No blurring material behind windows here: the palette's paper stands in for it under the glass.
    painter.fillPath(shape, palette.paper.color());
    painter.fillPath(shape, palette.glass.color());
    // The border is stroked with the candy gradient.
    QPen pen(QBrush(Brand::candy(false)), kBorder);
    pen.setJoinStyle(Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    const qreal inset = kBorder / 2;
    // Inset by half the pen width, with the radius shrunk to match, so the stroke follows the
    // card's outer rounded edge.
    painter.drawRoundedRect(card.adjusted(inset, inset, -inset, -inset), OmbTokens::Radius::guide - inset,
                            OmbTokens::Radius::guide - inset);
    // The icon is painted in the card's coordinates over the child's place, so its glow can spread
    // past that child.
    OmbIcon::paint(painter, QRectF(m_icon->geometry()));
}

bool GuideCard::eventFilter(QObject* watched, QEvent* event) {
    // Events of any other watched object go to the base class.
    if (watched != m_icon)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::MouseButtonPress) {
        // The press point is kept in the icon's coordinates, the same ones later moves use.
        m_pressAt = static_cast<QMouseEvent*>(event)->position().toPoint();
    } else if (event->type() == QEvent::MouseMove) {
        auto* move = static_cast<QMouseEvent*>(event);
        // Distance is measured as a Manhattan length: a move from (10, 10) to (14, 12) is 6.
        if ((move->buttons() & Qt::LeftButton) &&
            (move->position().toPoint() - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
            // The drag carries the application itself.
            auto* data = new QMimeData;
            data->setUrls({QUrl::fromLocalFile(QCoreApplication::applicationFilePath())});
            // The drag belongs to the icon widget; `exec` runs until the drop ends.
            auto* drag = new QDrag(m_icon);
            drag->setMimeData(data);
            // Grabs the card's pixels under the icon, since the icon widget itself draws nothing.
            drag->setPixmap(grab(m_icon->geometry()));
            drag->exec(Qt::CopyAction | Qt::LinkAction);
            // The move that started the drag is consumed.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace ombrix
