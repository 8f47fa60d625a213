#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>

#include <memory>

class QTimer;

namespace ombrix {

class LandingIcon;
class OnboardingModel;
class PillButton;
class WelcomeReturn;
class WelcomeText;

// The finale: the app icon lands in the middle while a burst of confetti rises and falls behind the page, under a
// short text and the button (Return presses it) that ends the welcome. The burst is drawn by the page frame behind
// everything, across the whole window, from the model's finale clock; none under reduced motion.
class OnboardingDone : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingDone(OnboardingModel* model, QWidget* parent = nullptr);
    ~OnboardingDone() override;

    // Draws the burst at the model's finale time over `page`, the whole page frame.
    void paintBackdrop(QPainter& painter, const QRectF& page) const;
    PillButton* button() const { return m_button; }
    // Whether a frame timer still runs for the burst or the landing.
    bool animating() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void tick();
    bool bursting() const;

    QPointer<OnboardingModel> m_model;
    LandingIcon* m_icon = nullptr;
    WelcomeText* m_title = nullptr;
    WelcomeText* m_line = nullptr;
    WelcomeText* m_call = nullptr;
    PillButton* m_button = nullptr;
    QTimer* m_frames = nullptr;
    std::unique_ptr<WelcomeReturn> m_return;
};

} // namespace ombrix
