#pragma once

#include "design/OmbPalette.h"

#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QWidget>

#include <array>
#include <tuple>

class QPainter;
class QVBoxLayout;

namespace ombrix {

// One line of plain text in a palette colour of the scheme around it, optionally with figures of equal width.
// A width of its own, when given, holds the text at its alignment in that width.
class KitText : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    using Role = OmbColor OmbPalette::*;

    KitText(const QString& text, const QFont& font, Role role, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setFigures(bool figures);
    void setFrameWidth(int width, Qt::Alignment alignment);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal textWidth() const;

    QString m_text;
    QFont m_font;
    Role m_role;
    bool m_figures = false;
    int m_frameWidth = -1;
    Qt::Alignment m_alignment = Qt::AlignLeft;
};

// Views side by side or one under another, the way the sheets line up their parts: a row is centred vertically
// and leading-aligned, the rest of its width left empty unless a part expands into it; a column is
// leading-aligned.
struct KitStack {
    static QWidget* row(const QList<QWidget*>& parts, qreal spacing, Qt::Alignment alignment = Qt::AlignVCenter);
    static QWidget* column(const QList<QWidget*>& parts, qreal spacing);
};

// A picture at twice its size in points, with some of its edges cut away. Like an image wider than its stack, it
// may spill past the right of its column into the sheet's margin: the sheet draws it, over its paper.
class KitPicture : public QWidget {
    Q_OBJECT
public:
    static constexpr double kScale = 2;

    KitPicture(QImage image, QMarginsF trim, QWidget* parent = nullptr);

    QSizeF points() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void paintOn(QPainter& painter, const QPointF& at) const;

private:
    QImage m_image;
    QMarginsF m_trim;
};

// A gallery sheet: its sections top to bottom, 24 points apart and 24 points inside the paper colour.
class KitSheet : public QWidget {
    Q_OBJECT
public:
    explicit KitSheet(QWidget* parent = nullptr);

    void add(QWidget* section);
    QList<QWidget*> sections() const { return m_sections; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column;
    QList<QWidget*> m_sections;
};

// A titled part of a sheet: the label in the pixel font over its content, 12 points apart.
class KitSection : public QWidget {
    Q_OBJECT
public:
    KitSection(const QString& label, QList<QWidget*> content, QWidget* parent = nullptr);

    QString label() const { return m_label; }

private:
    QString m_label;
};

// A card on a sheet: the content 16 points inside a rounded card with a hairline rim.
class KitCard : public QWidget {
    Q_OBJECT
public:
    explicit KitCard(QWidget* content, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A table of three columns, 76 and 136 points wide and the rest: a header row, then one row per entry with its
// title and two views, each row 12 points under the last.
class Grid3 : public QWidget {
    Q_OBJECT
public:
    using Row = std::tuple<QString, QWidget*, QWidget*>;

    static constexpr int kFirst = 76;
    static constexpr int kSecond = 136;

    Grid3(const std::array<QString, 3>& head, QList<Row> rows, QWidget* parent = nullptr);

    int rowCount() const { return m_rows; }
    // The texts of the header row.
    QList<KitText*> header() const { return m_header; }

private:
    int m_rows = 0;
    QList<KitText*> m_header;
};

} // namespace ombrix
