#pragma once

#include "lifecycle/ui/WelcomePage.h"

#include <QElapsedTimer>
#include <QPixmap>
#include <QPointer>

class QAbstractButton;
class QGraphicsOpacityEffect;

namespace ombrix {

class OnboardingModel;

// The welcome window's root view: the page of the model's step inside the page frame. A step change slides the new
// page in from the side it lies on while the old one slides out and fades (a cross-fade alone under reduced
// motion), on the step spring; the old page is only a picture by then, so it takes no input and no keys. Return
// presses the button that holds the focus, and a page's default button only when the focus is on no button; a page
// that comes gives its default button the focus, as a dialog does, so that Return presses it until the user moves
// the focus.
class OnboardingView : public WelcomePage {
    Q_OBJECT
public:
    explicit OnboardingView(OnboardingModel* model, QWidget* parent = nullptr);
    ~OnboardingView() override;

    // The window's content size, 460 × 560.
    static QSize contentSize();
    // The page shown now.
    QWidget* page() const { return m_page; }
    // The button of the page that Return presses when the focus is on no button; none while a row of the checklist
    // is working.
    QAbstractButton* defaultButton() const;
    bool changing() const;
    // Places the page that comes in `t` seconds into a change, whole points from its `rest`, faded by `fade`.
    static void arrive(QWidget& page, const QRect& rest, QGraphicsOpacityEffect* fade, bool forward, bool reduce,
                       double t);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class Stage;
    // The focus to the page's default button, or onto the page (no button) when it has none.
    void focusPage();
    void change();
    QWidget* makePage();
    void placePages();

    QPointer<OnboardingModel> m_model;
    Stage* m_stage = nullptr;
    QWidget* m_page = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    QPixmap m_leaving;
    bool m_forward = true;
    double m_changeSince = -1;
    QElapsedTimer m_clock;
    QTimer* m_frames = nullptr;
};

} // namespace ombrix
