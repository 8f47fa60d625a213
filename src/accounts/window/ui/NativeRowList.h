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
// gone, so a row's own state (hover, an open menu) lives as long as its key. A rule stands between two rows. Rows
// stand in the column's layout in the order shown, which is the order Tab walks them (`NativeTabOrder`).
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
        m_layout->setEnabled(true);
        m_layout->activate();
    }

    void append(const QList<QString>& order) {
        m_layout->setEnabled(false);
        const qsizetype first = m_order.size();
        add(order.mid(first));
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

    QWidget* m_host;
    QVBoxLayout* m_layout;
    Hooks m_hooks;
    QHash<QString, Row*> m_rows;
    QList<QString> m_order;
    QList<QPointer<QWidget>> m_rules;
};

} // namespace ombrix
