#pragma once

#include <QLabel>

namespace ombrix {

// The one status or error sentence a secondary or move screen shows inside its own layout: plain text at 13 points,
// red for a failure and secondary otherwise, wrapped over as many lines as it needs and selectable, so the user can
// copy an error. The text is given already worded and masked.
class NativeFlowMessage : public QLabel {
    Q_OBJECT
public:
    explicit NativeFlowMessage(const QString& text, bool error = false, QWidget* parent = nullptr);

    bool error() const { return m_error; }
    // The colour for the scheme the message stands in.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_error;
};

} // namespace ombrix
