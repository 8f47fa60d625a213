#pragma once

#include "design/ui/NativeTone.h"

#include <QLabel>

namespace ombrix {

// A text of the accounts window in one font and one foreground style, always plain text. On one line it is cut
// with an ellipsis when it does not fit; wrapping, it takes as many lines as it needs, or at most `maxLines`, the last
// of them cut with an ellipsis. With `figures` its digits are laid out at one width.
class NativeText : public QLabel {
    Q_OBJECT
public:
    NativeText(const QFont& font, NativeTone tone, QWidget* parent = nullptr);

    void setTone(NativeTone tone);
    NativeTone tone() const { return m_tone; }
    // 1 keeps one line, cut with an ellipsis; 0 wraps freely; more wraps up to that many lines.
    void setMaxLines(int lines);
    void setFigures(bool figures);
    // Changes the text only when it differs, so an unchanged reload costs no layout.
    void setShown(const QString& text);
    void setTip(const QString& tip);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The lines the text takes at `width`, at most `maxLines` of them, the last one cut with an ellipsis when more
    // would follow.
    QStringList linesAt(qreal width) const;
    int linesHeight(qsizetype lines) const;

    NativeTone m_tone;
    int m_maxLines = 1;
    bool m_figures = false;
};

} // namespace ombrix
