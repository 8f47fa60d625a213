#pragma once

#include <QWidget>

namespace ombrix {

// A key's label drawn like a key cap, with a candy border while the app listens for that key.
class Keycap : public QWidget {
    Q_OBJECT
public:
    explicit Keycap(const QString& text, bool listening = false, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool listening() const { return m_listening; }
    // The change is immediate: a key cap has no motion of its own.
    void setListening(bool listening);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The cap itself, without the room below it for its lower edge.
    QRectF cap() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    bool m_listening = false;
};

} // namespace ombrix
