#pragma once

#include "design/ui/NativeFocusRing.h"
#include "design/ui/NativeTone.h"

#include <QAbstractButton>
#include <QString>

namespace ombrix {

// A button drawn as its title alone, in one tone, with an optional symbol before the title: the screens' quiet
// ways back and their refresh. Dimmed while pressed, faint while disabled.
class SecondaryPlainButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSymbolGap = 4;
    // How far the focus ring stands outside the title, across and up and down.
    static constexpr qreal kRingApartX = NativeFocusRing::kWidth + NativeFocusRing::kInner + 3;
    static constexpr qreal kRingApartY = NativeFocusRing::kWidth + NativeFocusRing::kInner;

    SecondaryPlainButton(const QString& title, NativeTone tone, QWidget* parent = nullptr, QString symbol = {});

    NativeTone tone() const { return m_tone; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NativeTone m_tone;
    QString m_symbol;
};

} // namespace ombrix
