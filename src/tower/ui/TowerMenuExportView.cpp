#include "tower/ui/TowerMenuExportView.h"

#include "tower/TowerMenuExport.h"

namespace ombrix {

TowerMenuExportView::TowerMenuExportView(TowerMenu* model, QObject* parent) : QObject(parent), m_model(model) {
    if (!m_model)
        return;
    // A build shows what changed before it: a following asked for meanwhile is done.
    const auto built = [this] {
        m_follow.stop();
        draw();
    };
    connect(m_model, &TowerMenu::built, this, built);
    connect(m_model, &TowerMenu::builtUnseen, this, built);
    connect(m_model, &TowerMenu::rowChanged, this, &TowerMenuExportView::draw);
    m_menu.setOpening([this] {
        if (!m_reloading)
            reload();
    });
    m_menu.setReading([this](const QString& program) {
        // The tightest bounds of the hosts that read the menu: hosts that set none show any menu.
        const std::optional<MenuHostBounds> bounds = MenuHostBounds::of(program);
        if (!bounds || (m_bounds && m_bounds->room() <= bounds->room()))
            return;
        m_bounds = bounds;
        draw();
    });
    m_follow.setSingleShot(true);
    m_follow.setInterval(kFollowEvery);
    connect(&m_follow, &QTimer::timeout, this, [this] {
        if (m_model && m_menu.served() && !m_model->shown())
            m_model->followUnseen();
    });
}

TowerMenuExportView::~TowerMenuExportView() = default;

void TowerMenuExportView::follow() {
    // Not pushed back by each change: under a stream of them the menu still follows every `kFollowEvery`.
    if (!m_follow.isActive())
        m_follow.start();
}

void TowerMenuExportView::draw() {
    if (m_model)
        m_menu.setEntries(TowerMenuExport::entries(*m_model, m_bounds));
}

QCoro::Task<> TowerMenuExportView::reload() {
    const QPointer<TowerMenuExportView> self(this);
    if (!m_model)
        co_return;
    m_reloading = true;
    auto reloaded = m_model->reload();
    co_await std::move(reloaded);
    if (!self)
        co_return;
    self->m_reloading = false;
    emit self->openingServed();
}

} // namespace ombrix
