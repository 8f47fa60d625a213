#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace ombrix {

// A column of rows kept by key: a reload updates the rows it finds again, makes the new ones and drops the ones
// gone, so a row's own state (hover, an open menu) lives as long as its key. A rule stands between two rows.
//
// Tab walks the rows in the order they are shown, wherever in the window's chain they were made: a row made later
// (a reload that adds one at the top, a long list built as it scrolls) takes its place right after the row above it.
template <class Row>
class NativeRowList {
public:
    struct Hooks {
        std::function<Row*(const QString& key, QWidget* parent)> make;
        std::function<void(Row& row, const QString& key, qsizetype index)> update;
        std::function<QWidget*(QWidget* parent)> rule; // none: rows follow each other directly
        // A row that must not go yet (its menu is open): it stays, after the listed rows, until a later sync.
        std::function<bool(const Row& row)> held;
    };

    NativeRowList(QWidget* host, QVBoxLayout* layout, Hooks hooks)
        : m_host(host), m_layout(layout), m_hooks(std::move(hooks)) {}

    void sync(const QList<QString>& keys) {
        QList<QString> kept = keys;
        QHash<QString, Row*> gone = m_rows;
        for (const QString& key : keys)
            gone.remove(key);
        for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
            if (m_hooks.held && m_hooks.held(*it.value())) {
                kept << it.key();
                continue;
            }
            m_rows.remove(it.key());
            it.value()->hide();
            it.value()->deleteLater();
        }
        const bool sameOrder = kept == m_order;
        // Rows added after the ones there (a long list built further): only the new rows cost.
        const bool appended = !sameOrder && gone.isEmpty() && kept.size() > m_order.size() &&
                              std::equal(m_order.cbegin(), m_order.cend(), kept.cbegin());
        for (const QString& key : kept) {
            if (!m_rows.contains(key))
                m_rows.insert(key, m_hooks.make(key, m_host));
        }
        if (appended)
            append(kept);
        else if (!sameOrder)
            relayout(kept);
        if (m_hooks.update)
            for (qsizetype i = 0; i < keys.size(); ++i)
                m_hooks.update(*m_rows.value(keys[i]), keys[i], i);
    }

    Row* row(const QString& key) const { return m_rows.value(key); }
    Row* at(qsizetype index) const { return m_rows.value(m_order.value(index)); }
    const QList<QString>& keys() const { return m_order; }
    qsizetype size() const { return m_order.size(); }

private:
    void relayout(const QList<QString>& order) {
        // A widget shown in a shown window lays its ancestors out at once, so showing the rows one by one would lay
        // the column out once per row; it is laid out once, when all are in place.
        m_layout->setEnabled(false);
        for (const QString& key : m_order)
            if (Row* row = m_rows.value(key))
                m_layout->removeWidget(row);
        for (QWidget* rule : m_rules) {
            m_layout->removeWidget(rule);
            rule->deleteLater();
        }
        m_rules.clear();
        m_order.clear();
        add(order);
        chainFrom(0);
        m_layout->setEnabled(true);
        m_layout->activate();
    }

    void append(const QList<QString>& order) {
        m_layout->setEnabled(false);
        const qsizetype first = m_order.size();
        add(order.mid(first));
        chainFrom(first);
        m_layout->setEnabled(true);
        m_layout->activate();
    }

    // The list's rows and rules come first in its layout; what the owner put after them stays after them. Each is
    // shown below the host's edge, out of sight, until the layout places it: shown where it was made, it would
    // repaint the rows already there for nothing.
    void add(const QList<QString>& more) {
        int at = m_order.isEmpty() ? 0 : m_layout->indexOf(m_rows.value(m_order.last())) + 1;
        const QPoint unseen(0, m_host->height());
        for (const QString& key : more) {
            if (!m_order.isEmpty() && m_hooks.rule) {
                QWidget* rule = m_hooks.rule(m_host);
                m_rules << rule;
                m_layout->insertWidget(at++, rule);
                rule->move(unseen);
                rule->show();
            }
            Row* row = m_rows.value(key);
            m_layout->insertWidget(at++, row);
            if (row->isHidden())
                row->move(unseen);
            row->show();
            m_order << key;
        }
    }

    // Puts the controls of the rows from `first` on in the window's Tab chain, in order, after those of the row
    // above (or where the column itself stands in the chain, for the first row).
    void chainFrom(qsizetype first) {
        QWidget* last = nullptr;
        for (qsizetype i = first - 1; i >= 0 && !last; --i)
            last = lastStop(m_rows.value(m_order[i]));
        // Only a control can be named as the one a control follows; the column stands for its rows for a moment.
        const Qt::FocusPolicy own = m_host->focusPolicy();
        if (!last)
            m_host->setFocusPolicy(Qt::TabFocus);
        QWidget* after = last ? last : m_host;
        for (qsizetype i = first; i < m_order.size(); ++i)
            for (QWidget* stop : stops(m_rows.value(m_order[i]))) {
                QWidget::setTabOrder(after, stop);
                after = stop;
            }
        m_host->setFocusPolicy(own);
    }

    // A row's controls, in the order they were made in it.
    static QList<QWidget*> stops(QWidget* row) {
        QList<QWidget*> found;
        if (row->focusPolicy() != Qt::NoFocus)
            found << row;
        for (QWidget* child : row->findChildren<QWidget*>())
            if (child->focusPolicy() != Qt::NoFocus)
                found << child;
        return found;
    }

    static QWidget* lastStop(QWidget* row) {
        const QList<QWidget*> found = stops(row);
        return found.isEmpty() ? nullptr : found.last();
    }

    QWidget* m_host;
    QVBoxLayout* m_layout;
    Hooks m_hooks;
    QHash<QString, Row*> m_rows;
    QList<QString> m_order;
    QList<QPointer<QWidget>> m_rules;
};

} // namespace ombrix
