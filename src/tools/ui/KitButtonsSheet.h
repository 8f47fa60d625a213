#pragma once

#include "tools/KitWords.h"
#include "tools/ui/KitSheet.h"

namespace ombrix {

// The gallery's sheet of buttons: pill faces in their four states, prominent and quiet, a live pill button, and
// the key caps, one of them listening.
class KitButtonsSheet : public KitSheet {
    Q_OBJECT
public:
    explicit KitButtonsSheet(KitWords words, QWidget* parent = nullptr);

    // One state of the faces' table: its name and how the faces stand.
    struct State {
        QString name;
        bool hovered = false;
        bool pressed = false;
        bool enabled = true;
    };
    static QList<State> states(KitWords words);

    KitWords words;
};

// A pill drawn in one fixed state, its glow room around it, in the scheme of the window it stands in.
class KitFace : public QWidget {
    Q_OBJECT
public:
    KitFace(bool prominent, const KitButtonsSheet::State& state, const QString& label, QWidget* parent = nullptr);

    bool prominent() const { return m_prominent; }
    const KitButtonsSheet::State& state() const { return m_state; }
    QString label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_prominent;
    KitButtonsSheet::State m_state;
    QString m_label;
};

} // namespace ombrix
