/*
 * Shows one account as a clickable row: its name with a checkmark when it is current, a status
 * caption that turns to the warning tone when flagged, and one of three quota views picked by the
 * reading's quota kind. Behind the row, a rounded accent fill marks a recently signed-in account.
 * The strength of that fill follows a spring animation, repainted by a frame timer and timed by
 * the row's own clock unless another is set. The first reading places the highlight at once; later
 * readings fade it in or out.
 */
#include "accounts/window/ui/NativeAccountRow.h"

#include "accounts/window/ui/NativeWindowLook.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/NativeMeter.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace RowLook = NativeWindowLook::Row;
using NativeWindowLook::textFont;

} // namespace

NativeAccountRow::NativeAccountRow(QWidget* parent) : NativeRowButton(parent) {
    setMinimumHeight(RowLook::minimumHeight);
    // As tall as its lines ask and no taller. A column adds up how tall each item may grow; rows that may grow
    // without bound make that sum overflow in a list of a hundred accounts or so, and every row is then squeezed to
    // its least height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(RowLook::horizontal, RowLook::vertical, RowLook::horizontal, RowLook::vertical);
    row->setSpacing(RowLook::spacing);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(RowLook::textSpacing);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(RowLook::nameSpacing);
    m_name = new NativeText(textFont(NativeWindowLook::body, QFont::Medium), NativeTone::primary, this);
    m_current = new NativeSymbol({QStringLiteral("checkmark.circle.fill"), RowLook::currentSize,
                                  SymbolIcons::Weight::regular, NativeTone::secondary},
                                 this);
    nameLine->addWidget(m_name, 0);
    nameLine->addWidget(m_current);
    nameLine->addStretch(1);
    m_status = new NativeText(textFont(NativeWindowLook::small), NativeTone::secondary, this);
    texts->addLayout(nameLine);
    texts->addWidget(m_status);
    row->addLayout(texts, 1);
    row->addSpacing(RowLook::leastGap);

    m_clock = new NativeSymbol(
        {QStringLiteral("clock"), RowLook::clockSize, SymbolIcons::Weight::regular, NativeTone::warning}, this);
    m_meter = new NativeMeter(0, std::nullopt, RowLook::meterHeight, {}, this);
    m_meter->setFixedWidth(RowLook::meterWidth);
    m_percent = new NativeText(textFont(NativeWindowLook::body, QFont::Medium), NativeTone::primary, this);
    m_percent->setFigures(true);
    m_percent->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_unknown = new NativeText(textFont(NativeWindowLook::body), NativeTone::secondary, this);
    m_unknown->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // setReading shows exactly one of these views: the clock for a limit, the meter and its
    // percent together for a meter, or the unknown text.
    row->addWidget(m_clock);
    row->addWidget(m_meter);
    row->addWidget(m_percent);
    row->addWidget(m_unknown);
    row->addWidget(new NativeSymbol(
        {QStringLiteral("chevron.right"), RowLook::chevronSize, SymbolIcons::Weight::semibold, NativeTone::tertiary},
        this));

    // seconds() counts from here unless an animation clock is set, so the clock must run before
    // any fade starts.
    m_clockTime.start();
    m_frames.setInterval(OmbTokens::Motion::frameMs);
    // Each tick repaints the fill and stops the timer once the fade has ended or been dropped, so
    // a settled row keeps no timer running.
    connect(&m_frames, &QTimer::timeout, this, [this] {
        update();
        if (!m_fade || !m_fade->runningAt(seconds()))
            m_frames.stop();
    });
}

void NativeAccountRow::setReading(const NativeAccountReading& r) {
    // An empty stored id means no reading with an id has been set yet, so this is treated as the
    // row's first reading.
    const bool first = m_reading.id.isEmpty();
    m_reading = r;
    m_name->setShown(r.name);
    m_current->setVisible(r.current);
    m_status->setShown(r.status);
    m_status->setTone(r.warning ? NativeTone::warning : NativeTone::secondary);
    using Quota = NativeAccountReading::Quota;
    m_clock->setVisible(r.quota == Quota::limit);
    m_clock->setToolTip(r.limitLabel);
    m_clock->setAccessibleName(r.limitLabel);
    m_meter->setVisible(r.quota == Quota::meter);
    m_meter->setValue(r.used);
    m_meter->setAccessibleName(r.meterLabel);
    m_percent->setVisible(r.quota == Quota::meter);
    m_percent->setShown(r.percent);
    m_unknown->setVisible(r.quota == Quota::unknown);
    m_unknown->setShown(r.unknownText);
    if (toolTip() != r.help)
        setToolTip(r.help);
    // Told by its account's name (the tooltip gives the rest), as the rows of the list not built yet are.
    if (accessibleName() != r.name)
        setAccessibleName(r.name);
    // A row that first appears already recent shows its highlight at full strength instead of
    // fading in.
    if (first) {
        m_recent = r.recent;
        update();
    } else {
        setRecent(r.recent);
    }
}

void NativeAccountRow::setRecent(bool recent) {
    if (recent == m_recent)
        return;
    // The start value is read before m_recent changes, so a reversal picks up where the fill
    // stands: a fade-out at 0.4 turned back springs from 0.4 to 1.
    const double now = seconds();
    const double from = highlight();
    m_recent = recent;
    // With reduced motion there is no fade, so highlight() jumps straight to 0 or 1.
    if (KitEnvironment::reduceMotion(this)) {
        m_fade.reset();
    } else {
        m_fade = ToastAnimation::springing(NativeWindowLook::routeSpring, from, recent ? 1 : 0, now);
        m_frames.start();
    }
    update();
}

void NativeAccountRow::setAnimationClock(std::function<double()> seconds) { m_seconds = std::move(seconds); }

// An injected clock wins; otherwise elapsed nanoseconds are turned into seconds, so 1.5e9 ns gives
// 1.5.
double NativeAccountRow::seconds() const { return m_seconds ? m_seconds() : double(m_clockTime.nsecsElapsed()) / 1e9; }

double NativeAccountRow::highlight() const {
    const double now = seconds();
    if (m_fade && m_fade->runningAt(now))
        return m_fade->valueAt(now);
    return m_recent ? 1 : 0;
}

void NativeAccountRow::paintEvent(QPaintEvent*) {
    const double strength = highlight();
    // The row paints no background of its own, so with no highlight there is nothing to draw.
    if (strength <= 0)
        return;
    const bool dark = KitEnvironment::scheme(this) == ColorScheme::dark;
    QColor fill = nativeColor(NativeTone::accent, this);
    // Strength above 1 is capped, then scaled by the scheme's opacity: strength 0.5 with an
    // opacity of 0.2 gives alpha 0.1.
    fill.setAlphaF(float(std::min(strength, 1.0) * (dark ? RowLook::recentDark : RowLook::recentLight)));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), RowLook::radius, RowLook::radius);
    painter.fillPath(shape, fill);
}

} // namespace ombrix
