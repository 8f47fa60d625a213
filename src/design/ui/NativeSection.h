#pragma once

#include <QWidget>

class QLabel;

namespace ombrix {

// A section header: a title on the leading side and a quieter detail after it.
class NativeSection : public QWidget {
    Q_OBJECT
public:
    explicit NativeSection(const QString& title, const QString& detail = {}, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* detailLabel() const { return m_detail; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_title = nullptr;
    QLabel* m_detail = nullptr;
};

} // namespace ombrix
