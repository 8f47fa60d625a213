#pragma once

#include "design/MenuRowContent.h"
#include "watch/ActivityPage.h"
#include "watch/ui/ActivityPaint.h"
#include "watch/ui/SessionRow.h"

#include <QMarginsF>
#include <QWidget>

#include <vector>

class QVBoxLayout;

namespace ombrix {

class LeftoverRow;
class ShareGauge;

// A text of the activity window in one font and one palette colour, always plain: on one line it is cut with an
// ellipsis, wrapping it takes the lines it needs.
class ActivityText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    ActivityText(QFont font, ActivityPaint::Role role, bool wrap, QMarginsF margins = {}, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    // Shows the text when present and not empty, hides the widget otherwise.
    void setShown(const std::optional<QString>& text);
    void setFigures(bool figures);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return m_wrap; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont m_font;
    ActivityPaint::Role m_role;
    bool m_wrap;
    QMarginsF m_margins;
    bool m_figures = false;
    QString m_text;
};

// A 1-point line in the palette's `line` colour, from `inset` to the trailing edge.
class ActivityRule : public QWidget {
    Q_OBJECT
public:
    explicit ActivityRule(double inset = 0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_inset;
};

// A card: the palette's `card` colour in a rounded rectangle, with a 1-point `line` stroke inside its border drawn
// over what the card holds.
class ActivityCard : public QWidget {
    Q_OBJECT
public:
    explicit ActivityCard(QWidget* parent = nullptr);
    QVBoxLayout* stack() const { return m_stack; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QVBoxLayout* m_stack = nullptr;
    QWidget* m_stroke = nullptr;
};

// The head: the window's title with the session count, then the memory gauge and the memory text.
class ActivityHead : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    struct Shown {
        QString title;
        std::optional<QString> count;
        std::optional<QString> memory;
        std::optional<MenuRowContent::Gauge> share;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    static constexpr double kGaugeWidth = 160;

    explicit ActivityHead(double top, QWidget* parent = nullptr);
    void set(const Shown& shown);
    const Shown& shown() const { return m_shown; }
    QString text() const { return m_shown.title; }
    ShareGauge* gauge() const { return m_gauge; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool gaugeLine() const { return m_shown.memory && m_shown.share; }
    double firstLineHeight() const;
    double secondLineHeight() const;
    void placeGauge();

    double m_top;
    Shown m_shown;
    ShareGauge* m_gauge;
};

// The memory and CPU column labels over the cards' figures.
class ActivityColumns : public QWidget {
    Q_OBJECT
public:
    explicit ActivityColumns(QWidget* parent = nullptr);
    void setMemoryLabel(const QString& label);
    QString memoryLabel() const { return m_memory; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_memory;
};

// A card's header: a semibold title with a note under it and, for a project, its figures on the title's baseline.
class ActivityCardHeader : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    struct Shown {
        QString title;
        std::optional<QString> line;
        std::optional<QString> bytes; // a project's figures; a leftovers header has none
        std::optional<QString> cpu;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    explicit ActivityCardHeader(QWidget* parent = nullptr);
    void set(const Shown& shown);
    const Shown& shown() const { return m_shown; }
    QString text() const { return m_shown.title; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Shown m_shown;
};

// One project: its header, then a divider and a session row per session. Rows are kept by position, so a row
// keeps its hover and pressed state when a new reading changes what it shows.
class ActivityProjectCard : public ActivityCard {
    Q_OBJECT
public:
    explicit ActivityProjectCard(QWidget* parent = nullptr);
    void set(const ActivityPage::Project& project, const QString& hint, const QString& detached,
             const SessionRow::Open& open);
    ActivityCardHeader* header() const { return m_header; }
    QList<SessionRow*> rows() const;

private:
    ActivityCardHeader* m_header;
    std::vector<std::pair<ActivityRule*, SessionRow*>> m_rows;
};

// What ended sessions left: the card with its heading, a row per leftover group and the kept line; under it the
// last clean-up's result.
class ActivityLeftovers : public QWidget {
    Q_OBJECT
public:
    explicit ActivityLeftovers(QWidget* parent = nullptr);
    void set(const ActivityPage& page);
    ActivityCardHeader* header() const { return m_header; }
    QList<LeftoverRow*> rows() const;
    ActivityText* kept() const { return m_kept; }
    ActivityText* goodbye() const { return m_goodbye; }

private:
    ActivityCard* m_card;
    ActivityCardHeader* m_header;
    std::vector<std::pair<ActivityRule*, LeftoverRow*>> m_rows;
    ActivityRule* m_keptRule;
    ActivityText* m_kept;
    ActivityText* m_goodbye;
};

} // namespace ombrix
