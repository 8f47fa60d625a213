#pragma once

#include "design/StepStatus.h"
#include "design/ToastAnimation.h"

#include <QElapsedTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QShortcut;
class QTimer;

namespace ombrix {

class PillButton;

// One row of a checklist: an icon tile, a title over a short reason, and a trailing status: a spinner while
// working, a check mark once done, otherwise the row's pill button when it has one (prominent, and triggered by
// Return, when this is the step to do next).
class StepRow : public QWidget {
    Q_OBJECT
public:
    using Status = StepStatus;

    StepRow(const QString& symbol, const QString& title, const QString& why, Status status, bool next,
            std::optional<QString> button, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const;
    void setTitle(const QString& title);
    QString why() const;
    void setWhy(const QString& why);
    Status status() const { return m_status; }
    void setStatus(Status status);
    bool next() const { return m_next; }
    void setNext(bool next);
    const std::optional<QString>& button() const { return m_button; }
    void setButton(std::optional<QString> button);
    void setAction(std::function<void()> action);

    // The parts as they stand, for those who look at the row.
    PillButton* pill() const { return m_pill; }
    bool returnTriggers() const;
    bool spinnerShown() const;
    bool checkShown() const;
    // The check mark's scale and opacity at a moment of the row's clock (seconds).
    struct Mark {
        double scale = 1;
        double opacity = 1;
    };
    Mark markAt(double seconds) const;
    double clock() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    void restyleTexts();

    QString m_symbol;
    Status m_status;
    bool m_next;
    std::optional<QString> m_button;
    std::function<void()> m_action;
    QWidget* m_tile = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_why = nullptr;
    QWidget* m_spinner = nullptr;
    QWidget* m_check = nullptr;
    PillButton* m_pill = nullptr;
    QShortcut* m_return = nullptr;
    QShortcut* m_enter = nullptr;
    QElapsedTimer m_clock;
    std::optional<ToastAnimation> m_markScale;
    std::optional<ToastAnimation> m_markOpacity;
    QTimer* m_frames = nullptr;
};

} // namespace ombrix
