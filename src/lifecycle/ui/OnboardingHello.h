#pragma once

#include "lifecycle/OnboardingWords.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace ombrix {

class PillButton;
class WelcomeReturn;
class WelcomeText;

// The welcome's first page: the app icon, the brand title, a short pitch and one button (Return presses it) that
// moves on. It holds no model: its words and its action come from whoever makes it.
class OnboardingHello : public QWidget {
    Q_OBJECT
public:
    OnboardingHello(OnboardingWords::Say say, std::function<void()> start, QWidget* parent = nullptr);
    ~OnboardingHello() override;

    PillButton* button() const { return m_button; }
    // Reads the words again, in the language `say` picks now.
    void retell();

private:
    OnboardingWords::Say m_say;
    WelcomeText* m_title = nullptr;
    WelcomeText* m_headline = nullptr;
    WelcomeText* m_paragraph = nullptr;
    PillButton* m_button = nullptr;
    std::unique_ptr<WelcomeReturn> m_return;
};

} // namespace ombrix
