#pragma once

#include <QAbstractButton>

namespace ombrix {

// The screens' main action: its title in white on a rounded fill of the accent colour, dimmed while pressed and
// faint while disabled.
class NativeProminentButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeProminentButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ombrix
