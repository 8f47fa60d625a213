#pragma once

#include <QAbstractButton>

namespace ombrix {

// The screens' main action: its title in white on a rounded fill of the accent colour, dimmed while pressed and
// faint while disabled. The large size, for the one action a screen leads to, has more room around the same title.
class NativeProminentButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { regular, large };

    explicit NativeProminentButton(const QString& title, QWidget* parent = nullptr);
    NativeProminentButton(const QString& title, Size size, QWidget* parent = nullptr);

    Size controlSize() const { return m_size; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal padX() const;
    qreal padY() const;

    Size m_size = Size::regular;
};

} // namespace ombrix
