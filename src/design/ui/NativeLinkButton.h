#pragma once

#include <QAbstractButton>
#include <QFont>

namespace ombrix {

// A button drawn as a link: its title alone, in the accent colour, dimmed while pressed and faint while disabled.
class NativeLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit NativeLinkButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ombrix
