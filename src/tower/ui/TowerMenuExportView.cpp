#include "tower/ui/TowerMenuExportView.h"

#include "tower/TowerMenuExport.h"

namespace ombrix {

TowerMenuExportView::TowerMenuExportView(TowerMenu* model, QObject* parent) : QObject(parent), m_model(model) {
    if (!m_model)
        return;
    connect(m_model, &TowerMenu::built, this, &TowerMenuExportView::draw);
    connect(m_model, &TowerMenu::rowChanged, this, &TowerMenuExportView::draw);
    m_menu.setOpening([this] {
        if (!m_reloading)
            reload();
    });
    m_follow.setSingleShot(true);
    m_follow.setInterval(0);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        if (m_model && m_menu.served() && !m_model->shown())
            m_model->build();
    });
}

TowerMenuExportView::~TowerMenuExportView() = default;

void TowerMenuExportView::follow() { m_follow.start(); }

void TowerMenuExportView::draw() {
    if (m_model)
        m_menu.setEntries(TowerMenuExport::entries(*m_model));
}

QCoro::Task<> TowerMenuExportView::reload() {
    const QPointer<TowerMenuExportView> self(this);
    if (!m_model)
        co_return;
    m_reloading = true;
    auto reloaded = m_model->reload();
    co_await std::move(reloaded);
    if (self)
        self->m_reloading = false;
}

} // namespace ombrix
