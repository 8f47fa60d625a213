#pragma once

#include <QAbstractButton>
#include <QFont>
#include <QWidget>

namespace ombrix {

// A titled group whose content shows only while it is expanded. It starts collapsed and keeps its state for as long
// as it lives; the header, a chevron and the title, toggles it.
class NativeDisclosure : public QWidget {
    Q_OBJECT
public:
    // The group takes `content` as its child.
    NativeDisclosure(const QString& title, QWidget* content, QWidget* parent = nullptr);

    // A title told anew keeps the group's state.
    void setTitle(const QString& title);
    // The title's font, and whether it is drawn in the secondary text colour instead of the primary one.
    void setTitleLook(const QFont& font, bool secondary);

    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    QAbstractButton* header() const { return m_header; }
    QWidget* content() const { return m_content; }

signals:
    void expandedChanged(bool expanded);

private:
    QAbstractButton* m_header = nullptr;
    QWidget* m_content = nullptr;
    bool m_expanded = false;
};

} // namespace ombrix
