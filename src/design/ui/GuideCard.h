#pragma once

#include <QWidget>

#include <optional>

class QLabel;

namespace ombrix {

// A 340 × 86 card with a title, a detail line and the app icon, shown beside another application's window; the
// icon can be dragged to drop the application itself elsewhere.
class GuideCard : public QWidget {
    Q_OBJECT
public:
    GuideCard(const QString& title, const QString& detail, std::optional<QString> drag = std::nullopt,
              QWidget* parent = nullptr);

    // The card's fixed size (QWidget::size() keeps its own name).
    static constexpr QSize cardSize{340, 86};

    // The help text of the draggable icon: `drag`, or the title without one.
    QString iconHelp() const;
    void setDrag(std::optional<QString> drag);
    // The icon's place on the card, which takes the drag.
    QWidget* icon() const { return m_icon; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void restyleTexts();

    QString m_title;
    std::optional<QString> m_drag;
    QWidget* m_icon = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailLabel = nullptr;
    QPoint m_pressAt;
};

} // namespace ombrix
