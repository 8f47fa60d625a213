/*
 * Builds the buttons sheet in two sections. The first is a Grid3 with one row per entry of
 * states(), holding a prominent KitFace and a quiet one, followed by a live PillButton. The second
 * holds key caps: a shortcut group with single caps beside it, then a sentence that ends in the
 * shortcut's caps. A KitFace paints a PillFace frozen in one state, and it reserves the shadow
 * room around the pill so the glow is not cut off.
 */
#include "tools/ui/KitButtonsSheet.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/PillFace.h"
#include "design/ui/Keycap.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/PillButton.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace ombrix {

namespace {

namespace Space = OmbTokens::Space;

// The control and option key glyphs.
const QString kControl = QStringLiteral("\u2303");
const QString kOption = QStringLiteral("\u2325");

// Builds new caps on each call because the shortcut is shown twice, and a widget can sit in only
// one parent.
QList<QWidget*> shortcutCaps() { return {new Keycap(kControl), new Keycap(kOption), new Keycap(QStringLiteral("D"))}; }

} // namespace

QList<KitButtonsSheet::State> KitButtonsSheet::states(KitWords words) {
    // Each state row gives hovered, pressed and enabled in that order. Only "Disabled" turns
    // enabled off, and hover and press never appear together.
    return {
        {words(QStringLiteral("Repos"), QStringLiteral("Rest")), false, false, true},
        {words(QStringLiteral("Survol"), QStringLiteral("Hover")), true, false, true},
        {words(QStringLiteral("Pression"), QStringLiteral("Pressed")), false, true, true},
        {words(QStringLiteral("Désactivé"), QStringLiteral("Disabled")), false, false, false},
    };
}

KitButtonsSheet::KitButtonsSheet(KitWords words, QWidget* parent) : KitSheet(parent), words(words) {
    QList<Grid3::Row> rows;
    for (const State& state : states(words))
        rows << Grid3::Row{state.name,
                           new KitFace(true, state, words(QStringLiteral("Continuer"), QStringLiteral("Continue"))),
                           new KitFace(false, state, words(QStringLiteral("Plus tard"), QStringLiteral("Not Now")))};
    // The first header cell is empty, above the column of state names.
    auto* grid = new Grid3({QString(), words(QStringLiteral("Action suivante"), QStringLiteral("Next action")),
                            words(QStringLiteral("Discret"), QStringLiteral("Quiet"))},
                           rows);

    // The live button spans the section, as a label in a frame of unbounded width does.
    auto* live = new QWidget;
    auto* liveFrame = new QVBoxLayout(live);
    liveFrame->setContentsMargins(0, int(Space::s8), 0, 0);
    // The empty action leaves the click doing nothing; the button is there for its live hover and
    // press.
    auto* button =
        new PillButton(words(QStringLiteral("Configurer Ombrix"), QStringLiteral("Set Up Ombrix")), true, [] {});
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    liveFrame->addWidget(button);
    add(new KitSection(words(QStringLiteral("Les boutons"), QStringLiteral("Buttons")), {grid, live}));

    QWidget* caps = KitStack::row(shortcutCaps(), Space::s4);
    // Fixed, so the shortcut group keeps its natural width inside the wider row.
    caps->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    QWidget* keys =
        KitStack::row({caps, new Keycap(QStringLiteral("fn")),
                       new Keycap(words(QStringLiteral("\u2325 droite"), QStringLiteral("Right \u2325"))),
                       new Keycap(words(QStringLiteral("Appuyez\u2026"), QStringLiteral("Press a key\u2026")), true)},
                      Space::s16);
    QList<QWidget*> sentence{
        new KitText(words(QStringLiteral("Ouvrez le menu avec"), QStringLiteral("Open the menu with")),
                    Brand::body(OmbTokens::TextSize::step), &OmbPalette::text)};
    // The same shortcut as the keys row, built anew, follows the sentence.
    sentence << shortcutCaps();
    add(new KitSection(words(QStringLiteral("Les touches"), QStringLiteral("Keys")),
                       {keys, KitStack::row(sentence, Space::s8)}));
}

KitFace::KitFace(bool prominent, const KitButtonsSheet::State& state, const QString& label, QWidget* parent)
    : QWidget(parent), m_prominent(prominent), m_state(state), m_label(label) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize KitFace::sizeHint() const {
    // The pill's own size plus the shadow margins on every side, each rounded up, so the painted
    // glow fits inside the widget.
    const QSizeF pill = PillFace::size(m_label);
    const QMarginsF room = PillFace::shadowRoom();
    return QSize(int(std::ceil(pill.width() + room.left() + room.right())),
                 int(std::ceil(pill.height() + room.top() + room.bottom())));
}

void KitFace::paintEvent(QPaintEvent*) {
    PillFace face;
    face.prominent = m_prominent;
    face.hovered = m_state.hovered;
    face.pressed = m_state.pressed;
    face.enabled = m_state.enabled;
    // Scheme and reduced motion are read from the widget's environment each time it paints.
    face.scheme = KitEnvironment::scheme(this);
    face.reduceMotion = KitEnvironment::reduceMotion(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QMarginsF room = PillFace::shadowRoom();
    const QSizeF pill = PillFace::size(m_label);
    // The pill is offset by the room's left and top, matching the space sizeHint reserves.
    face.paint(painter, QRectF(QPointF(room.left(), room.top()), pill), m_label);
}

} // namespace ombrix
