#pragma once

#include "design/SymbolIcons.h"

#include <QWidget>

#include <optional>

namespace ombrix {

// One symbol image, square, in the text colour of the scheme it stands in (or a colour of its own).
class NativeSymbolView : public QWidget {
    Q_OBJECT
public:
    NativeSymbolView(const QString& symbol, int side, SymbolIcons::Weight weight = SymbolIcons::Weight::regular,
                     QWidget* parent = nullptr);

    const QString& symbol() const { return m_symbol; }
    void setColor(std::optional<QColor> color);

    QSize sizeHint() const override { return {m_side, m_side}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    int m_side;
    SymbolIcons::Weight m_weight;
    std::optional<QColor> m_color;
};

} // namespace ombrix
