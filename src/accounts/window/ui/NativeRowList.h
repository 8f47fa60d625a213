#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace ombrix {

// A column of rows kept by key: a reload updates the rows it finds again, makes the new ones and drops the ones
// gone, so a row's own state (hover, an open menu) lives as long as its key. A rule stands between two rows.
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
        for (const QString& key : kept) {
            if (!m_rows.contains(key))
                m_rows.insert(key, m_hooks.make(key, m_host));
        }
        if (!sameOrder)
            relayout(kept);
        for (qsizetype i = 0; i < keys.size(); ++i)
            m_hooks.update(*m_rows.value(keys[i]), keys[i], i);
    }

    Row* row(const QString& key) const { return m_rows.value(key); }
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
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i > 0 && m_hooks.rule) {
                QWidget* rule = m_hooks.rule(m_host);
                m_rules << rule;
                m_layout->addWidget(rule);
                rule->show();
            }
            Row* row = m_rows.value(order[i]);
            m_layout->addWidget(row);
            row->show();
        }
        m_order = order;
        m_layout->setEnabled(true);
        m_layout->activate();
    }

    QWidget* m_host;
    QVBoxLayout* m_layout;
    Hooks m_hooks;
    QHash<QString, Row*> m_rows;
    QList<QString> m_order;
    QList<QPointer<QWidget>> m_rules;
};

} // namespace ombrix
