#pragma once

#include "lifecycle/OnboardingWords.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractButton;

namespace ombrix {

class CandyBar;
class OnboardingModel;
class PillButton;
class StepRow;
class WelcomeLink;
class WelcomeReturn;
class WelcomeText;

// The welcome's checklist: the accounts, the keep-alive service, the terminal command and another computer, each
// with the one action that moves it on, and "Continue" at the bottom. It draws the model and its store, redrawn on
// each of their changes; Return belongs to one button at a time. While the focus rests on that button, or on none,
// it follows Return to the button that takes it next.
class OnboardingReady : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingReady(OnboardingModel* model, QWidget* parent = nullptr);
    ~OnboardingReady() override;

    // The first non-empty line, at most 80 characters (`short` is a reserved word here).
    static QString shortLine(const QString& text) { return OnboardingReadyReading::shortLine(text); }

    // The parts, for those who look at the page.
    StepRow* accountsRow() const { return m_accounts; }
    StepRow* serviceRow() const { return m_service; }
    StepRow* commandRow() const { return m_command; }
    StepRow* otherRow() const { return m_other; }
    CandyBar* serviceBar() const { return m_bar; }
    WelcomeLink* addLink() const { return m_link; }
    PillButton* continueButton() const { return m_continue; }
    bool continueTakesReturn() const;
    // The button that Return presses when the focus is on no button; none while a row is working.
    QAbstractButton* returnButton() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void fitRows();
    // After a refresh: the focus that rested on the button that took Return (`before`), on a control that has gone,
    // or on no button goes to the button that takes Return now, or rests on the page when none does.
    void followReturn(QAbstractButton* before, QWidget* held);

    QPointer<OnboardingModel> m_model;
    WelcomeText* m_title = nullptr;
    WelcomeText* m_text = nullptr;
    StepRow* m_accounts = nullptr;
    StepRow* m_service = nullptr;
    CandyBar* m_bar = nullptr;
    QWidget* m_barRow = nullptr;
    StepRow* m_command = nullptr;
    StepRow* m_other = nullptr;
    WelcomeLink* m_link = nullptr;
    PillButton* m_continue = nullptr;
    std::unique_ptr<WelcomeReturn> m_return;
};

} // namespace ombrix
