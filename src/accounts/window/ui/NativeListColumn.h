#pragma once

#include <QAccessible>
#include <QHash>
#include <QWidget>

#include <functional>

namespace ombrix {

// The column that holds the rows of a list which builds them only as they are reached: assistive technologies see
// one list of every item, the rows built so far and, past them, an item for each row still to come, named as its
// row will be.
class NativeListColumn : public QWidget {
    Q_OBJECT
public:
    // The text of item `index` (name or description) while its row is not built.
    using Text = std::function<QString(qsizetype index, QAccessible::Text kind)>;
    // The row of item `index` when it is built, else none.
    using Built = std::function<QWidget*(qsizetype index)>;

    NativeListColumn(Text text, Built built, QWidget* parent = nullptr);
    ~NativeListColumn() override;

    // How many items the list holds, built or not. The items still to come are told afresh.
    void setCount(qsizetype count);
    qsizetype count() const { return m_count; }

    QWidget* builtRow(qsizetype index) const { return m_built(index); }
    QString text(qsizetype index, QAccessible::Text kind) const { return m_text(index, kind); }
    // The stand-in of an item whose row is not built, made when first asked for.
    QAccessibleInterface* pending(qsizetype index) const;
    // The item a stand-in or a built row's interface stands for, else -1.
    qsizetype indexOf(const QAccessibleInterface* item) const;
    // Forgets the stand-ins: rows were built or the items changed.
    void dropPending();
    // The list's owner is going: the list holds nothing from then on.
    void detach();

private:
    Text m_text;
    Built m_built;
    qsizetype m_count = 0;
    mutable QHash<qsizetype, QAccessible::Id> m_pending;
};

} // namespace ombrix
