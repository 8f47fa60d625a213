/*
 * Floats a card in a frameless, never-focused tool window and moves it on a timer. Each tick asks
 * the source for the active window and hands it to GuidePlacement::follow, with the process namer,
 * the settings program's name, the screens and the panel's size. The panel then moves to the
 * returned point, or hides when none comes back.
 */
#include "lifecycle/ui/GuidePanel.h"

#include "design/ui/GuideCard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace ombrix {

namespace {

QList<GuidePlacement::Screen> applicationScreens() {
    QList<GuidePlacement::Screen> screens;
    // The primary screen first: its frame fixes the flip to lower-left coordinates.
    QList<QScreen*> all = QGuiApplication::screens();
    // Without a primary screen, the list keeps the order Qt gives.
    if (QScreen* primary = QGuiApplication::primaryScreen()) {
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (QScreen* screen : all)
        screens.append({QRectF(screen->geometry()), QRectF(screen->availableGeometry())});
    return screens;
}

} // namespace

// A missing source becomes one that returns no window, so every tick hides the panel.
GuidePanel::GuidePanel(GuideCard* card, Source source, QString settingsProgram, QObject* parent)
    : QObject(parent),
      m_panel(std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                                                     Qt::WindowDoesNotAcceptFocus)),
      m_source(source ? std::move(source) : Source([] { return std::nullopt; })),
      m_settingsProgram(std::move(settingsProgram)),
      m_screens(&applicationScreens) {
    m_panel->setAttribute(Qt::WA_ShowWithoutActivating);
    m_panel->setAttribute(Qt::WA_TranslucentBackground);
    m_panel->setFixedSize(GuideCard::cardSize);
    card->setParent(m_panel.get());
    card->move(0, 0);
    card->show();
    m_timer = new QTimer(this);
    m_timer->setInterval(kFollowMs);
    connect(m_timer, &QTimer::timeout, this, &GuidePanel::follow);
}

GuidePanel::~GuidePanel() = default;

// The timer runs only between show and hide, so it stands for being shown even while follow keeps
// the panel hidden.
bool GuidePanel::isShown() const { return m_timer->isActive(); }

void GuidePanel::show() {
    if (isShown())
        return;
    m_timer->start();
    // One tick at once places the panel without waiting for the first interval.
    follow();
}

void GuidePanel::hide() {
    m_timer->stop();
    m_panel->hide();
}

void GuidePanel::follow() {
    const std::optional<QPointF> at =
        GuidePlacement::follow(m_source(), m_program, m_settingsProgram, m_screens(), QSizeF(m_panel->size()));
    if (!at) {
        m_panel->hide();
        return;
    }
    m_panel->move(at->toPoint());
    if (!m_panel->isVisible())
        m_panel->show();
}

} // namespace ombrix
