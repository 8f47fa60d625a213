#pragma once

#include "lifecycle/OnboardingMotion.h"
#include "lifecycle/OnboardingWords.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QColor;
class QLabel;
class QPainter;
class QPointF;
class QTimer;
class QVariantAnimation;

namespace ombrix {

class CandyBar;
class OnboardingModel;
class PillButton;
class WelcomeLink;
class WelcomeReturn;
class WelcomeText;

// The welcome's third page: the command to type in a terminal, a card that waits for the engine to see a first
// session and then names it, a hint after a silent wait, where the app lives on the desktop's bar, and a button on
// to the finale (Return presses it: "Skip" before a session is seen, "Continue" after).
class OnboardingTry : public QWidget {
    Q_OBJECT
public:
    // Runs `action` on the main thread after `seconds`; tests give their own.
    using Schedule = std::function<void(double seconds, std::function<void()> action)>;

    explicit OnboardingTry(OnboardingModel* model, QWidget* parent = nullptr);
    ~OnboardingTry() override;

    void setSchedule(Schedule schedule) { m_schedule = std::move(schedule); }
    bool copied() const { return m_copied; }
    // Copies the command and shows the check mark for 1.6 s; each copy schedules its own reset.
    void copy();

    // The parts, for those who look at the page.
    QAbstractButton* copyButton() const { return m_copy; }
    QLabel* commandLabel() const { return m_command; }
    PillButton* button() const { return m_button; }
    WelcomeText* hint() const { return m_hint; }
    WelcomeText* seen() const { return m_seen; }
    WelcomeText* waiting() const { return m_waiting; }
    WelcomeLink* terminalLink() const { return m_terminal; }
    // The check mark of a seen session at a moment of the page's clock (seconds).
    double clock() const;
    double markSince() const { return m_markSince; }
    // The seen session's check mark about `centre` as it stands in its arrival.
    static void paintMark(QPainter& painter, const QPointF& centre, const OnboardingMotion::Mark& mark,
                          const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void fadeHint(bool in);

    QPointer<OnboardingModel> m_model;
    Schedule m_schedule;
    bool m_copied = false;
    bool m_wasTried = false;
    bool m_hintShown = false;
    double m_markSince = -1;
    QElapsedTimer m_clock;
    WelcomeText* m_title = nullptr;
    WelcomeText* m_text = nullptr;
    QLabel* m_command = nullptr;
    QAbstractButton* m_copy = nullptr;
    QWidget* m_card = nullptr;
    QWidget* m_badge = nullptr;
    WelcomeText* m_seen = nullptr;
    WelcomeText* m_closing = nullptr;
    WelcomeText* m_waiting = nullptr;
    CandyBar* m_bar = nullptr;
    WelcomeText* m_hint = nullptr;
    QVariantAnimation* m_hintFade = nullptr;
    WelcomeText* m_menuText = nullptr;
    WelcomeLink* m_terminal = nullptr;
    PillButton* m_button = nullptr;
    QTimer* m_frames = nullptr;
    std::unique_ptr<WelcomeReturn> m_return;
};

} // namespace ombrix
