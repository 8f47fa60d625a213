#include "tools/ui/KitFilmOnboarding.h"

#include "design/OmbTokens.h"
#include "lifecycle/OnboardingMotion.h"
#include "lifecycle/ui/LandingIcon.h"
#include "lifecycle/ui/OnboardingTry.h"
#include "lifecycle/ui/OnboardingView.h"
#include "tools/KitFilmShot.h"
#include "tools/ui/KitFilmStage.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPointer>

#include <functional>

namespace ombrix::OnboardingFilm {

namespace {

using KitFilm::Stage;

constexpr double kPageFor = 0.8;
constexpr double kIconFor = 1.4;
constexpr double kCheckFor = 1.0;

// A view with one motion that starts when it is switched on, moving by the film's clock.
class Staged : public QWidget {
public:
    explicit Staged(std::function<double()> clock) : m_clock(std::move(clock)) {}
    virtual void switchOn() = 0;
    // Brings the motion to where it stands now on the clock, before a shot.
    virtual void advance() {}

protected:
    double clock() const { return m_clock(); }

private:
    std::function<double()> m_clock;
};

// A dark card on a page of its own that comes in as a welcome page does, placed by the welcome's own page change
// within the stage it fills at rest.
class Page : public Staged {
public:
    explicit Page(std::function<double()> clock) : Staged(std::move(clock)) {
        setFixedSize(240, 96);
        m_page = new Card(this);
        m_page->setGeometry(rect());
        m_page->hide();
    }
    void switchOn() override {
        m_fade = new QGraphicsOpacityEffect(m_page);
        m_page->setGraphicsEffect(m_fade);
        m_since = clock();
        m_moving = true;
        place();
        m_page->show();
    }
    void advance() override {
        if (m_moving)
            place();
    }

private:
    // A transparent page with the card in its middle.
    class Card : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(OmbTokens::House::ink.color());
            QRectF card(0, 0, 120, 48);
            card.moveCenter(QRectF(rect()).center());
            painter.drawRoundedRect(card, OmbTokens::Radius::card, OmbTokens::Radius::card);
        }
    };

    void place() {
        const double t = clock() - m_since;
        if (t < OnboardingMotion::stepDuration(false)) {
            OnboardingView::arrive(*m_page, rect(), m_fade, true, false, t);
            return;
        }
        // At rest the change lets go of its fade, as the welcome's does.
        m_moving = false;
        m_page->setGraphicsEffect(nullptr);
        m_fade = nullptr;
        m_page->setGeometry(rect());
    }

    Card* m_page = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    bool m_moving = false;
    double m_since = 0;
};

// The finale's landing icon, framed with room for its drop and its overshoot.
class Icon : public Staged {
public:
    explicit Icon(std::function<double()> clock) : Staged(clock) {
        setFixedSize(200, 220);
        m_icon = new LandingIcon(this);
        m_icon->setAnimationClock(std::move(clock));
        m_icon->move((width() - m_icon->width()) / 2, (height() - m_icon->height()) / 2);
    }
    void switchOn() override { m_icon->land(); }

private:
    LandingIcon* m_icon = nullptr;
};

// The try page's check mark, drawn by the page's own routine as it arrives.
class Check : public Staged {
public:
    explicit Check(std::function<double()> clock) : Staged(std::move(clock)) { setFixedSize(96, 96); }
    void switchOn() override {
        m_since = clock();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_since < 0)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        OnboardingTry::paintMark(painter, QRectF(rect()).center(), OnboardingMotion::mark(false, clock() - m_since),
                                 OmbTokens::light.calm.color());
    }

private:
    double m_since = -1;
};

Recording record(std::unique_ptr<Staged> view, double seconds, KitFilm::FilmClock& clock) {
    Staged* staged = view.get();
    const Stage stage(std::move(view), clock);
    const double width = staged->width();
    Recording recording;
    staged->switchOn();
    stage.film(seconds, [&](double t) {
        staged->advance();
        recording << std::pair{t, shotOf(stage.picture(), width)};
    });
    return recording;
}

} // namespace

QList<KitFilm::Film> films(KitFilm::FilmClock& clock) {
    QList<KitFilm::Film> films = pageFilms(record(std::make_unique<Page>(clock.seconds()), kPageFor, clock));
    films << iconFilms(record(std::make_unique<Icon>(clock.seconds()), kIconFor, clock));
    films << checkFilm(record(std::make_unique<Check>(clock.seconds()), kCheckFor, clock));
    return films;
}

} // namespace ombrix::OnboardingFilm
