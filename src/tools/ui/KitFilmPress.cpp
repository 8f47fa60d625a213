/*
 * Films a prominent PillButton's press. The button is staged in a padded row and its pill width is
 * measured at rest. It is then pressed and sampled for kPressedFor seconds, released and sampled
 * for kReleasedFor seconds. pressFilms receives both sample lists with the rest width.
 */
#include "tools/ui/KitFilmPress.h"

#include "design/OmbTokens.h"
#include "design/ui/PillButton.h"
#include "tools/KitFilmShot.h"
#include "tools/ui/KitFilmStage.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace ombrix::KitFilm {

namespace {

constexpr double kPressedFor = 0.3;
constexpr double kReleasedFor = 0.8;

// What a press does to the button, through the same events a pointer sends.
void send(PillButton& button, QEvent::Type type) {
    // The events aim at the capsule's centre, so they land on the pill.
    const QPointF centre = button.capsule().center();
    const bool down = type == QEvent::MouseButtonPress;
    // The left button is held on the press and none on the release, as a real click reports.
    QMouseEvent event(type, centre, button.mapToGlobal(centre), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(&button, &event);
}

} // namespace

QList<Film> press(FilmClock& clock) {
    auto probe = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(probe.get());
    // Padding gives the pill room around it inside the rendered picture.
    const int pad = int(OmbTokens::Space::s24);
    row->setContentsMargins(pad, pad, pad, pad);
    auto* button = new PillButton(QStringLiteral("Continuer"), true, {}, probe.get());
    // The button animates on the film's clock, so its motion and the samples share one timeline.
    button->setAnimationClock(clock.seconds());
    row->addWidget(button);
    const Stage stage(std::move(probe), clock);

    // Measured before any event, as the width that both films compare against.
    const double rest = pillWidth(stage.picture());
    QList<Frame> in;
    QList<Frame> out;
    send(*button, QEvent::MouseButtonPress);
    stage.film(kPressedFor, [&](double t) { in << Frame{t, pillWidth(stage.picture())}; });
    send(*button, QEvent::MouseButtonRelease);
    stage.film(kReleasedFor, [&](double t) { out << Frame{t, pillWidth(stage.picture())}; });
    return pressFilms(in, out, rest);
}

} // namespace ombrix::KitFilm
