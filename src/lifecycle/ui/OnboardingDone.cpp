/*
 * Builds the finale page as a centred column: a landing icon, three texts, and a button that
 * finishes the model, which Return also clicks. A frame timer repaints the icon and the nearest
 * WelcomePage ancestor, whose backdrop call draws the confetti from the model's finale time.
 * Showing the page starts the timer, and so does a finale-time change while a burst is live and
 * the page is visible. Each tick stops the timer once neither the burst nor the landing runs, and
 * hiding the page stops it too.
 */
#include "lifecycle/ui/OnboardingDone.h"

#include "design/Brand.h"
#include "design/OmbTokens.h"
#include "design/ui/KitEnvironment.h"
#include "design/ui/PillButton.h"
#include "lifecycle/Confetti.h"
#include "lifecycle/OnboardingModel.h"
#include "lifecycle/OnboardingWords.h"
#include "lifecycle/ui/LandingIcon.h"
#include "lifecycle/ui/WelcomePage.h"
#include "lifecycle/ui/WelcomeText.h"

#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace ombrix {

namespace {

constexpr int kSpacing = int(OmbTokens::Space::s16 + 2);

} // namespace

OnboardingDone::OnboardingDone(OnboardingModel* model, QWidget* parent) : QWidget(parent), m_model(model) {
    const OnboardingWords::Done words = OnboardingWords::done(
        [model](const QString& french, const QString& english) { return model->say(french, english); });
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kSpacing);
    column->addStretch(1);
    m_icon = new LandingIcon(this);
    // A frozen model freezes the icon at rest, so land() does nothing.
    m_icon->setFrozen(model->frozen.has_value());
    column->addSpacing(kSpacing);
    column->addWidget(m_icon, 0, Qt::AlignHCenter);

    const Brand::Title title = Brand::title(words.title, OmbTokens::PixelSize::display);
    m_title = new WelcomeText(title.text, title.font, &OmbPalette::text, Qt::AlignHCenter, this);
    column->addWidget(m_title);
    m_line =
        new WelcomeText(words.line, Brand::body(OmbTokens::TextSize::read), &OmbPalette::text2, Qt::AlignHCenter, this);
    column->addWidget(m_line);
    m_call = new WelcomeText(words.call, Brand::body(OmbTokens::TextSize::step, QFont::DemiBold), &OmbPalette::text,
                             Qt::AlignHCenter, this);
    column->addWidget(m_call);
    // The button holds only a guarded pointer, so a click after the model is gone does nothing.
    const QPointer<OnboardingModel> guarded(model);
    m_button = new PillButton(
        words.button, true,
        [guarded] {
            if (guarded)
                guarded->finish();
        },
        this);
    column->addWidget(m_button, 0, Qt::AlignHCenter);
    column->addSpacing(kSpacing + int(OmbTokens::Space::s12));
    m_return = std::make_unique<WelcomeReturn>(this, [this] { m_button->click(); });

    m_frames = new QTimer(this);
    m_frames->setInterval(OmbTokens::Motion::frameMs);
    connect(m_frames, &QTimer::timeout, this, &OnboardingDone::tick);
    connect(model, &OnboardingModel::finaleSinceChanged, this, [this] {
        if (bursting() && isVisible())
            m_frames->start();
    });
}

OnboardingDone::~OnboardingDone() = default;

bool OnboardingDone::bursting() const {
    if (!m_model || m_model->frozen || KitEnvironment::reduceMotion(this))
        return false;
    // A negative finale time means no finale yet; the burst lasts from 0 up to, but not including,
    // Confetti::duration.
    const double t = m_model->finaleTime();
    return t >= 0 && t < Confetti::duration;
}

bool OnboardingDone::animating() const { return m_frames->isActive(); }

void OnboardingDone::paintBackdrop(QPainter& painter, const QRectF& page) const {
    // A frozen model is not skipped here, so the burst is drawn at whatever finale time it
    // reports, though no timer drives it.
    if (!m_model || KitEnvironment::reduceMotion(this))
        return;
    Confetti::draw(painter, page.size(), m_model->finaleTime());
}

void OnboardingDone::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_icon->land();
    // Starts even when no burst is due; the first tick stops it if the landing is over too.
    m_frames->start();
}

void OnboardingDone::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_frames->stop();
}

void OnboardingDone::tick() {
    m_icon->update();
    // The burst is drawn by the page frame behind the page.
    for (QWidget* at = parentWidget(); at; at = at->parentWidget()) {
        if (auto* page = qobject_cast<WelcomePage*>(at)) {
            page->update();
            break;
        }
    }
    // No frame timer once both the burst and the landing are over.
    if (!bursting() && !m_icon->landing())
        m_frames->stop();
}

} // namespace ombrix
