#pragma once

#include <QWidget>

namespace ombrix {

// The provider glyph of the sign-in screen: the kind's symbol on a faint rounded tile, 30 points square.
class SecondaryProviderIcon : public QWidget {
    Q_OBJECT
public:
    explicit SecondaryProviderIcon(const QString& kind, QWidget* parent = nullptr);

    static constexpr int side = 30;
    static constexpr int symbolSize = 16;
    static constexpr qreal radius = 8;
    static constexpr double tileOpacity = 0.045;

    // The symbol of a provider kind, matched exactly (case included); "terminal" for any other kind.
    static QString symbol(const QString& kind);
    const QString& kind() const { return m_kind; }

    QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_kind;
};

} // namespace ombrix
