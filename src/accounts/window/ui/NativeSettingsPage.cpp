/*
 * Builds the accounts window's settings page. Its parts are a card of switches with a wait-alert
 * picker, a rotation section with one switch per entry, a priority-project card, a
 * terminal-command card and a welcome button. The constructor only lays the widgets out with empty
 * text. Each title, state and enabled flag comes from reload, which takes a NativeSettingsReading
 * of the store and applies it. Switches and buttons send changes straight to the store through the
 * callbacks they capture. The rotation card is rebuilt only when its entries differ from the last
 * reading, so otherwise its switches survive a reload.
 */
#include "accounts/window/ui/NativeSettingsPage.h"

#include "accounts/service/AccountsStore.h"
#include "accounts/window/ui/NativeAccountsRoot.h"
#include "accounts/window/ui/NativeSwitch.h"
#include "accounts/window/ui/NativeWindowLook.h"
#include "design/ui/LayoutEmptying.h"
#include "design/ui/NativePicker.h"
#include "design/ui/NativeRule.h"
#include "design/ui/NativeSection.h"
#include "design/ui/NativeSurface.h"
#include "design/ui/NativeSymbol.h"
#include "design/ui/NativeText.h"
#include "design/ui/PillButton.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ombrix {

namespace {

namespace SettingsLook = NativeWindowLook::Settings;
using NativeWindowLook::body;
using NativeWindowLook::small;
using NativeWindowLook::textFont;

// Has no margins and the given spacing; its host is what places it.
QVBoxLayout* settingsStack(QWidget* host, int spacing) {
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Names a switch by the title its row shows.
void nameSwitch(NativeSwitch* toggle, NativeText* title, const QString& text) {
    title->setShown(text);
    // Set only when the title changed, so a reload with the same title leaves the name untouched.
    if (toggle->accessibleName() != text)
        toggle->setAccessibleName(text);
}

// One switch row: its wrapping title and the switch, at least a row's height.
QWidget* switchRow(NativeText*& title, NativeSwitch* toggle, QWidget* parent) {
    auto* line = new QWidget(parent);
    // A minimum only: the row grows when its title takes more lines.
    line->setMinimumHeight(SettingsLook::rowHeight);
    auto* items = new QHBoxLayout(line);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(SettingsLook::rowSpacing);
    title = new NativeText(textFont(body), NativeTone::primary, line);
    title->setMaxLines(0);
    // The switch is made without a parent by its caller and moved into this row here.
    toggle->setParent(line);
    // The title takes the width left over; the switch keeps its own size, centred vertically.
    items->addWidget(title, 1);
    items->addWidget(toggle, 0, Qt::AlignVCenter);
    return line;
}

// Returns the line with a symbol and a bold title; the title comes back through the reference so
// reload can fill it.
QWidget* symbolTitle(const QString& symbol, NativeText*& title, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* items = new QHBoxLayout(line);
    items->setContentsMargins(0, 0, 0, 0);
    items->addWidget(
        new NativeSymbol({symbol, SettingsLook::symbolSize, SymbolIcons::Weight::semibold, NativeTone::primary}, line));
    title = new NativeText(textFont(body, QFont::DemiBold), NativeTone::primary, line);
    items->addWidget(title, 1);
    return line;
}

} // namespace

// m_waitAlerts is the fixed list of minutes the picker offers; its order is the order of the
// picker's items.
NativeSettingsPage::NativeSettingsPage(NativeAccountsRoot& root, QList<int> waitAlerts, QWidget* parent)
    : NativePage(parent), m_root(root), m_waitAlerts(std::move(waitAlerts)) {
    QVBoxLayout* page = settingsStack(this, SettingsLook::spacing);
    AccountsStore& store = root.store();

    // The switches card.
    auto* general = new QWidget;
    QVBoxLayout* generalColumn = settingsStack(general, 0);
    // Each switch writes its new state to the store directly; reload later sets what the store
    // then reports.
    m_privacy = new NativeSwitch([&store](bool on) { store.setPrivacy(on); });
    m_sounds = new NativeSwitch([&store](bool on) { store.setSounds(on); });
    m_notify = new NativeSwitch([&store](bool on) { store.setNotify(on); });
    generalColumn->addWidget(switchRow(m_privacyTitle, m_privacy, general));
    generalColumn->addWidget(new NativeRule(general));
    generalColumn->addWidget(switchRow(m_soundsTitle, m_sounds, general));
    generalColumn->addWidget(new NativeRule(general));
    generalColumn->addWidget(switchRow(m_notifyTitle, m_notify, general));
    generalColumn->addWidget(new NativeRule(general));
    auto* waitRow = new QWidget(general);
    waitRow->setMinimumHeight(SettingsLook::rowHeight);
    auto* waitItems = new QHBoxLayout(waitRow);
    waitItems->setContentsMargins(0, 0, 0, 0);
    waitItems->setSpacing(SettingsLook::rowSpacing);
    m_waitAlertTitle = new NativeText(textFont(body), NativeTone::primary, waitRow);
    m_waitAlertTitle->setMaxLines(0);
    m_waitAlert = new NativePicker(waitRow);
    m_waitAlertTitle->setBuddy(m_waitAlert); // what the picker is for, told to assistive technologies
    // One item per value, with empty text that reload fills. Item i therefore stands for
    // m_waitAlerts[i], which the activated handler relies on.
    for (const int minutes : m_waitAlerts)
        m_waitAlert->addItem(QString(), minutes);
    // activated comes from a user's choice. An index out of range, such as -1, sends nothing to
    // the store.
    connect(m_waitAlert, &QComboBox::activated, this, [this](int index) {
        if (index >= 0 && index < m_waitAlerts.size())
            m_root.store().setWaitAlert(m_waitAlerts[index]);
    });
    waitItems->addWidget(m_waitAlertTitle, 1);
    waitItems->addWidget(m_waitAlert, 0, Qt::AlignVCenter);
    generalColumn->addWidget(waitRow);
    m_general = new NativeSurface(general, this);
    page->addWidget(m_general);

    // Rotation.
    m_rotation = new QWidget(this);
    QVBoxLayout* rotationColumn = settingsStack(m_rotation, SettingsLook::sectionSpacing);
    // Made with empty texts; reload finds it with findChild and sets its title.
    auto* rotationHeader = new NativeSection(QString(), QString(), m_rotation);
    m_rotationTitle = nullptr;
    rotationColumn->addWidget(rotationHeader);
    auto* rotationContent = new QWidget;
    // The layout is not kept here; rebuildRotation gets it back through the card's content.
    settingsStack(rotationContent, 0);
    m_rotationCard = new NativeSurface(rotationContent, m_rotation);
    rotationColumn->addWidget(m_rotationCard);
    page->addWidget(m_rotation);

    // Priority project.
    auto* priority = new QWidget;
    QVBoxLayout* priorityColumn = settingsStack(priority, SettingsLook::prioritySpacing);
    priorityColumn->addWidget(symbolTitle(QStringLiteral("shield"), m_priorityTitle, priority));
    m_priorityName = new NativeText(textFont(body), NativeTone::secondary, priority);
    priorityColumn->addWidget(m_priorityName);
    // Clearing sends an empty optional to the store.
    m_clearPriority = new PillButton(
        QString(), false, [&store] { store.setPriority(std::nullopt); }, priority);
    priorityColumn->addWidget(m_clearPriority, 0, Qt::AlignLeft);
    m_priority = new NativeSurface(priority, this);
    page->addWidget(m_priority);

    // Terminal command.
    auto* command = new QWidget;
    QVBoxLayout* commandColumn = settingsStack(command, SettingsLook::commandSpacing);
    commandColumn->addWidget(symbolTitle(QStringLiteral("terminal"), m_commandTitle, command));
    m_commandState = new NativeText(textFont(body), NativeTone::secondary, command);
    m_commandState->setMaxLines(0);
    commandColumn->addWidget(m_commandState);
    // A monospace font for the command path, asked for both by style hint and by family name.
    QFont mono = textFont(small);
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    m_commandPath = new NativeText(mono, NativeTone::secondary, command);
    m_commandPath->setMaxLines(0);
    m_commandPath->setWordWrap(true);
    // Selectable so the path can be copied.
    m_commandPath->setTextInteractionFlags(Qt::TextSelectableByMouse);
    commandColumn->addWidget(m_commandPath);
    m_commandButton = new PillButton(
        QString(), false, [this] { m_root.ask(NativeConfirmCase::InstallCLI{}); }, command);
    commandColumn->addWidget(m_commandButton, 0, Qt::AlignLeft);
    page->addWidget(new NativeSurface(command, this));

    // Never disabled: the welcome window opens even while an action runs.
    m_welcome = new PillButton(
        QString(), false, [&store] { store.showWelcome()(); }, this);
    page->addWidget(m_welcome, 0, Qt::AlignLeft);
}

void NativeSettingsPage::reload() {
    AccountsStore& store = m_root.store();
    NativeSettingsReading reading =
        NativeSettingsReading::of(store.presentation(), store.state(), store.busy(), store.waitAlert(), m_waitAlerts);
    // Compared before m_reading is replaced. The first reload always counts as changed because
    // m_built is still false.
    const bool rotationChanged = !m_built || reading.rotation != m_reading.rotation;
    m_reading = std::move(reading);
    m_built = true;
    const NativeSettingsReading& r = m_reading;

    m_general->setEnabled(r.generalEnabled);
    nameSwitch(m_privacy, m_privacyTitle, r.privacy.title);
    m_privacy->setOn(r.privacy.on);
    nameSwitch(m_sounds, m_soundsTitle, r.sounds.title);
    m_sounds->setOn(r.sounds.on);
    nameSwitch(m_notify, m_notifyTitle, r.notify.title);
    m_notify->setOn(r.notify.on);
    m_waitAlertTitle->setShown(r.waitAlertTitle);
    // Stops at the shorter list: a reading with 5 titles over 4 items renames only the 4 items.
    for (qsizetype i = 0; i < r.waitAlerts.size() && i < m_waitAlert->count(); ++i)
        m_waitAlert->setItemText(int(i), r.waitAlerts[i].title);
    {
        // Blocks the picker's signals while the store's value is shown, so this update is not
        // taken for a change. No selection gives index -1.
        const QSignalBlocker quiet(m_waitAlert);
        m_waitAlert->setCurrentIndex(r.waitAlertSelected ? int(*r.waitAlertSelected) : -1);
    }
    m_waitAlert->setEnabled(r.waitAlertEnabled);

    m_rotation->setVisible(r.rotationShown);
    if (auto* header = m_rotation->findChild<NativeSection*>())
        header->titleLabel()->setText(r.rotationTitle);
    if (rotationChanged)
        rebuildRotation();
    // Applied on each reload, so busy state reaches the rotation switches even when they are not
    // rebuilt.
    m_rotationCard->setEnabled(!r.busy);

    // The priority card shows only while a priority project is set.
    m_priority->setVisible(r.priority.has_value());
    m_priorityTitle->setShown(r.priorityTitle);
    m_priorityName->setShown(r.priority.value_or(QString()));
    m_clearPriority->setText(r.clearPriority);
    m_clearPriority->setEnabled(!r.busy);

    m_commandTitle->setShown(r.commandTitle);
    m_commandState->setShown(r.commandState);
    m_commandPath->setVisible(r.commandPath.has_value());
    m_commandPath->setShown(r.commandPath.value_or(QString()));
    // The button hides when the reading offers no command action.
    m_commandButton->setVisible(r.command != NativeSettingsReading::Command::none);
    m_commandButton->setText(r.commandButton);
    m_commandButton->setEnabled(!r.busy);

    m_welcome->setText(r.welcome);
}

void NativeSettingsPage::rebuildRotation() {
    // The cast holds because m_rotationCard is made as a NativeSurface in the constructor.
    QWidget* content = static_cast<NativeSurface*>(m_rotationCard)->content();
    QLayout* layout = content->layout();
    emptyLayout(*layout);
    m_rotationSwitches.clear();
    AccountsStore& store = m_root.store();
    for (const auto& entry : m_reading.rotation) {
        // A rule goes between switches, never before the first: the list is still empty when the
        // first entry is added.
        if (!m_rotationSwitches.isEmpty())
            layout->addWidget(new NativeRule(content));
        // The entry's kind is captured by value, so each switch changes its own entry after the
        // reading is replaced.
        auto* toggle = new NativeSwitch([&store, kind = entry.kind](bool on) { store.setRotation(kind, on); });
        NativeText* title = nullptr;
        layout->addWidget(switchRow(title, toggle, content));
        nameSwitch(toggle, title, entry.title);
        toggle->setOn(entry.on);
        m_rotationSwitches << toggle;
    }
}

} // namespace ombrix
