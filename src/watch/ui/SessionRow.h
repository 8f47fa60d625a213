#pragma once

#include "watch/ActivityPage.h"

#include <QAbstractButton>

#include <functional>

namespace ombrix {

// One running session inside its project's card: the title with its state line and figures, then one line per
// group of child processes with their tags. The whole padded row is one button: a click, or Space or Return once Tab
// has reached it (its focus ring showing), brings the session's terminal forward through `open`, and the row takes
// the raised background while the pointer is over it.
class SessionRow : public QAbstractButton {
    Q_OBJECT
public:
    using Open = std::function<void(qint32 pid)>;

    // The leading room of a session's text, and of a nested session's.
    static constexpr double kLeading = 16;
    static constexpr double kNestedLeading = 32;
    static constexpr double kTitleSpacing = 3; // between the title line and each process line
    static constexpr double kLineSpacing = 1;  // between the title and the state line
    static constexpr double kMeansSpacing = 6; // between the pieces of a process line
    static constexpr double kArrowSize = 9;
    static constexpr double kRingInset = 2; // the focus ring inside the row's edges, clear of the card's stroke

    SessionRow(ActivityPage::Session session, QString hint, QString detached, Open open, QWidget* parent = nullptr);

    const ActivityPage::Session& session() const { return m_session; }
    // Changes what the row shows, keeping its hover and pressed state; redraws only on a change.
    void set(const ActivityPage::Session& session, const QString& hint, const QString& detached);
    void setOpen(Open open) { m_open = std::move(open); }

    bool hovered() const { return m_hover; }
    // Where the session's text starts.
    double textLeft() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(bool hover);
    int rowHeight() const;
    // The widest of the title, the state line and the process lines.
    double textWidth() const;

    ActivityPage::Session m_session;
    QString m_hint;
    QString m_detached;
    Open m_open;
    bool m_hover = false;
};

} // namespace ombrix
