#pragma once

#include "design/ui/NativeText.h"

#include <QAbstractButton>
#include <QVBoxLayout>
#include <QWidget>

namespace ombrix {

class NativeSymbol;

// A disclosure group: a label with a chevron that opens and closes the content below it. It starts collapsed and
// keeps its state for as long as it lives, whatever its owner changes inside it.
class NativeDisclosure : public QWidget {
    Q_OBJECT
public:
    NativeDisclosure(const QFont& labelFont, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    // Where the content goes; shown only while open.
    QWidget* content() const { return m_content; }
    QVBoxLayout* contentLayout() const { return m_contentLayout; }
    QAbstractButton* header() const { return m_header; }

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

private:
    QAbstractButton* m_header = nullptr;
    NativeSymbol* m_chevron = nullptr;
    NativeText* m_label = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_contentLayout = nullptr;
    bool m_expanded = false;
};

} // namespace ombrix
