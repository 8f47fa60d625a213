#pragma once

#include "tools/KitWords.h"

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

// The status item of a tone, as the menu bar shows it: the tone's sprite, then the text when there is one.
class KitStatusItem : public QWidget {
    Q_OBJECT
public:
    KitStatusItem(const QString& tone, const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_tone;
    QString m_text;
};

} // namespace ombrix
