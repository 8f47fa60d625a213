#pragma once

#include "watch/ActivityPage.h"

#include <QWidget>

namespace ombrix {

// One group of processes an ended session left running, inside the leftovers card: its name, its port tags, the
// session it came from, and its memory in the memory column. Not clickable.
class LeftoverRow : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    static constexpr double kSpacing = 6;

    explicit LeftoverRow(ActivityPage::Leftover leftover, QWidget* parent = nullptr);

    const ActivityPage::Leftover& leftover() const { return m_leftover; }
    QString text() const { return m_leftover.title; }
    void set(const ActivityPage::Leftover& leftover);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What follows the name on its line: the port tags and the session text, each after a space.
    double fixedWidth() const;

    ActivityPage::Leftover m_leftover;
};

} // namespace ombrix
