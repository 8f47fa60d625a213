#pragma once

#include "tools/KitWords.h"
#include "tower/TowerGlyph.h"

#include <QDateTime>
#include <QImage>
#include <QWidget>

#include <optional>

namespace ombrix {

// A strip in the likeness of a desktop's top bar, showing the status item as it stands calm, with a clock and
// with sessions waiting, beside a network symbol and a date.
class KitMenuBar : public QWidget {
    Q_OBJECT
public:
    explicit KitMenuBar(KitWords words, const QDateTime& now = QDateTime::currentDateTime(), QWidget* parent = nullptr);

    KitWords words;
    QString locale() const;
    // The texts after the three status items' sprites: none, the clock and the count.
    QStringList titles() const { return m_titles; }
    QString date() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QStringList m_titles;
};

// The status item of a tone, as the menu bar shows it: the tone's sprite, then the text when there is one, a clock
// in the bar's ink or a count in the tray's bolder orange.
class KitStatusItem : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text)
public:
    KitStatusItem(const QString& tone, const QString& text,
                  TowerGlyph::TitleStyle style = TowerGlyph::TitleStyle::clock, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    TowerGlyph::TitleStyle style() const { return m_style; }
    QFont font() const;
    // The text's colour in this item's colour scheme.
    QColor textColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tone;
    QString m_text;
    TowerGlyph::TitleStyle m_style;
};

} // namespace ombrix
