#pragma once

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QList>
#include <QWidget>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace ombrix {

// The welcome window's page: exactly 460 × 560 on the paper colour, its content inside the welcome margins (none at
// the bottom) and, under it, one dot per welcome step, the current one wide and candy-filled. The wide dot moves on
// the step spring when the index changes (the 0.2 s ease-out under reduced motion).
class WelcomePage : public QWidget {
    Q_OBJECT
public:
    // Something drawn over the paper and behind the content, across the whole page (the finale's confetti).
    using Backdrop = std::function<void(QPainter& painter, const QRectF& page)>;

    explicit WelcomePage(int index, QWidget* parent = nullptr);

    int index() const { return m_index; }
    void setIndex(int index);
    // The page's content; the page takes it and lays it out in the content area.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    void setBackdrop(Backdrop backdrop);
    // The rectangle the content fills.
    QRect contentArea() const;

    // The dots as drawn at a moment of the page's clock (seconds): each one's capsule and how much of its fill is
    // candy (the rest is the faint dot colour).
    struct Dot {
        QRectF capsule;
        double candy = 0;
    };
    QList<Dot> dotsAt(double seconds) const;
    double clock() const;
    bool animating() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_index;
    int m_from;
    double m_changedAt = -1;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_layout = nullptr;
    Backdrop m_backdrop;
    QElapsedTimer m_clock;
    QTimer* m_frames = nullptr;
};

// A text button drawn as a link in the accent colour, under a pointing hand; a Tab stop whose ring stands clear of
// its text.
class WelcomeLink : public QAbstractButton {
    Q_OBJECT
public:
    WelcomeLink(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A small picture of where the app lives on a Linux desktop: a panel strip with a launcher and a task button at its
// start and, at its end, the tray holding another program's icon and the app's calm sprite in a candy frame.
class WelcomeMenuBar : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeMenuBar(QWidget* parent = nullptr);

    static constexpr qreal barHeight = 28;
    QSize sizeHint() const override;
    // The tray's well, and where the app's item stands in it.
    QRectF tray() const;
    QRectF appItem() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ombrix
