#pragma once

#include "design/OmbPalette.h"

#include <QFont>
#include <QWidget>

#include <functional>

class QShortcut;
class QVBoxLayout;

namespace ombrix {

// A block of plain text on a welcome page: wrapped to the width it is given and always as tall as it needs (never
// cut off), in one palette colour of the scheme around it, with optional extra space between lines and an opacity
// of its own for fades.
class WelcomeText : public QWidget {
    Q_OBJECT
public:
    using Role = OmbColor OmbPalette::*;

    WelcomeText(const QString& text, const QFont& font, Role role, Qt::Alignment alignment = Qt::AlignLeft,
                QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);
    void setRole(Role role);
    void setLineSpacing(qreal spacing);
    // One line only, cut with an ellipsis when it does not fit.
    void setSingleLine(bool single);
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

    bool hasHeightForWidth() const override { return !m_single; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal layoutHeight(qreal width) const;

    QString m_text;
    QFont m_font;
    Role m_role;
    Qt::Alignment m_alignment;
    qreal m_lineSpacing = 0;
    bool m_single = false;
    double m_opacity = 1;
};

// Return (and the keypad's Enter) in the window of `owner`, running `action` while enabled: a page's default button.
// A button that holds the focus takes Return before it (the welcome view sees to it). Only one such pair may be live
// in a window at a time: two shortcuts on one key fire neither.
class WelcomeReturn {
public:
    WelcomeReturn(QWidget* owner, std::function<void()> action);
    void setEnabled(bool enabled);
    bool enabled() const;

private:
    QShortcut* m_return;
    QShortcut* m_enter;
};

// A page's title over its text, the first block of a welcome page's column.
struct WelcomeHeading {
    WelcomeText* title = nullptr;
    WelcomeText* text = nullptr;

    static WelcomeHeading add(QVBoxLayout* column, const QString& title, const QString& text, QWidget* parent);
};

} // namespace ombrix
