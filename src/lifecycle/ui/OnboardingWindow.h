#pragma once

#include "lifecycle/OnboardingModel.h"
#include "lifecycle/ui/OnboardingView.h"
#include "platform/ColorScheme.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace ombrix {

// The welcome window and its model, while the welcome is open: one per run in the application. A window of a fixed
// size with the window manager's own title bar (the content keeps its full size under it), closable, not resizable:
// 460 × 560, or shorter on a screen that has no room for it, where the page scrolls. Every way of closing it ends the
// welcome through `windowWillClose`.
class OnboardingWindow : public QObject {
    Q_OBJECT
public:
    using Make = std::function<std::unique_ptr<OnboardingModel>()>;

    explicit OnboardingWindow(QObject* parent = nullptr);
    ~OnboardingWindow() override;

    // Shows the welcome at `step`: an open window moves to any step but `hello` (backwards too) and comes to the
    // front; otherwise a new window is built around the model `make` gives.
    void show(OnboardingModel::Step step, const Make& make);
    // The window is about to close: the model ends the welcome as skipped unless it has ended, and both go.
    void windowWillClose();

    QWidget* window() const { return m_window; }
    OnboardingModel* model() const { return m_model; }
    OnboardingView* view() const { return m_view; }

    // The appearance of the windows, now and later.
    void setEnvironment(ColorScheme scheme, bool reduceMotion);

private:
    QPointer<QWidget> m_window;
    QPointer<OnboardingModel> m_model;
    QPointer<OnboardingView> m_view;
    ColorScheme m_scheme = ColorScheme::light;
    bool m_reduceMotion = false;
    bool m_environmentSet = false;
};

} // namespace ombrix
