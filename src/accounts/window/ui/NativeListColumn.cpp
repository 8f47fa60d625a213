#include "accounts/window/ui/NativeListColumn.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>

namespace ombrix {

namespace {

// An item whose row is not built: named, out of sight, reachable once its row is.
class PendingItem : public QAccessibleInterface {
public:
    PendingItem(NativeListColumn* list, qsizetype index) : m_list(list), m_index(index) {}

    bool isValid() const override { return m_list && m_index < m_list->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_list ? m_list->window()->windowHandle() : nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    // Asking through the registry returns the column's ListAccessible, built by the factory below.
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_list.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text kind) const override { return m_list ? m_list->text(m_index, kind) : QString(); }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return {}; }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // Its rect is empty, so it is marked out of sight while still announced as reachable.
    QAccessible::State state() const override {
        QAccessible::State state;
        state.invisible = true;
        state.offscreen = true;
        state.focusable = true;
        return state;
    }
    qsizetype index() const { return m_index; }

private:
    QPointer<NativeListColumn> m_list;
    qsizetype m_index;
};

class ListAccessible : public QAccessibleWidget {
public:
    explicit ListAccessible(NativeListColumn* list) : QAccessibleWidget(list, QAccessible::List) {}

    // The children are the counted items, so the count comes from setCount and not from the
    // widget's children.
    int childCount() const override { return int(list()->count()); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= list()->count())
            return nullptr;
        if (QWidget* row = list()->builtRow(index))
            return QAccessible::queryAccessibleInterface(row);
        return list()->pending(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override { return int(list()->indexOf(child)); }

private:
    NativeListColumn* list() const { return static_cast<NativeListColumn*>(widget()); }
};

QAccessibleInterface* makeAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("ombrix::NativeListColumn"))
        if (auto* list = qobject_cast<NativeListColumn*>(object))
            return new ListAccessible(list);
    return nullptr;
}

} // namespace

NativeListColumn::NativeListColumn(Text text, Built built, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_built(std::move(built)) {
    // A function-local static, so the factory is installed once per process however many columns
    // are made.
    static const bool installed = [] {
        QAccessible::installFactory(makeAccessible);
        return true;
    }();
    (void)installed;
}

NativeListColumn::~NativeListColumn() { dropPending(); }

void NativeListColumn::setCount(qsizetype count) {
    m_count = count;
    dropPending();
}

QAccessibleInterface* NativeListColumn::pending(qsizetype index) const {
    if (const auto found = m_pending.constFind(index); found != m_pending.cend())
        if (QAccessibleInterface* item = QAccessible::accessibleInterface(*found))
            return item;
    auto* item = new PendingItem(const_cast<NativeListColumn*>(this), index);
    // The hash keeps the registry id, not the pointer, so a deleted interface shows up as a null
    // lookup.
    m_pending.insert(index, QAccessible::registerAccessibleInterface(item));
    return item;
}

qsizetype NativeListColumn::indexOf(const QAccessibleInterface* item) const {
    if (!item)
        return -1;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
        if (QAccessible::accessibleInterface(it.value()) == item)
            return it.key();
    if (QObject* object = item->object())
        for (qsizetype i = 0; i < m_count; ++i) {
            QWidget* row = m_built(i);
            if (!row)
                break;
            if (row == object)
                return i;
        }
    return -1;
}

void NativeListColumn::detach() {
    m_count = 0;
    dropPending();
    // The callbacks are replaced so that interfaces still held elsewhere get empty text and no
    // rows once the owner is gone.
    m_text = [](qsizetype, QAccessible::Text) { return QString(); };
    m_built = [](qsizetype) -> QWidget* { return nullptr; };
}

void NativeListColumn::dropPending() {
    for (const QAccessible::Id id : std::as_const(m_pending))
        if (QAccessible::accessibleInterface(id))
            QAccessible::deleteAccessibleInterface(id);
    m_pending.clear();
}

} // namespace ombrix
