#pragma once

#include "accounts/window/NativeSettingsReading.h"
#include "accounts/window/ui/NativeAccountsSlots.h"

#include <QList>

class QAbstractButton;
class QComboBox;

namespace ombrix {

class NativeAccountsRoot;
class NativeSwitch;
class NativeText;
class PillButton;

// The settings page: the engine's preferences as switches that show the page state's values, the wait alert, the
// rotation per designated kind, the priority project, the terminal command and a way back to the welcome window.
class NativeSettingsPage : public NativePage {
    Q_OBJECT
public:
    // `waitAlerts`: the minutes the engine accepts for the wait alert, in the order offered.
    NativeSettingsPage(NativeAccountsRoot& root, QList<int> waitAlerts, QWidget* parent = nullptr);

    void reload() override;

    const NativeSettingsReading& reading() const { return m_reading; }
    QWidget* generalCard() const { return m_general; }
    NativeSwitch* privacySwitch() const { return m_privacy; }
    NativeSwitch* soundsSwitch() const { return m_sounds; }
    NativeSwitch* notifySwitch() const { return m_notify; }
    QComboBox* waitAlertPicker() const { return m_waitAlert; }
    QList<NativeSwitch*> rotationSwitches() const { return m_rotationSwitches; }
    QWidget* rotationSection() const { return m_rotation; }
    QWidget* priorityCard() const { return m_priority; }
    PillButton* clearPriorityButton() const { return m_clearPriority; }
    PillButton* commandButton() const { return m_commandButton; }
    PillButton* welcomeButton() const { return m_welcome; }

private:
    void rebuildRotation();

    NativeAccountsRoot& m_root;
    QList<int> m_waitAlerts;
    NativeSettingsReading m_reading;
    bool m_built = false;

    QWidget* m_general = nullptr;
    NativeText* m_privacyTitle = nullptr;
    NativeSwitch* m_privacy = nullptr;
    NativeText* m_soundsTitle = nullptr;
    NativeSwitch* m_sounds = nullptr;
    NativeText* m_notifyTitle = nullptr;
    NativeSwitch* m_notify = nullptr;
    NativeText* m_waitAlertTitle = nullptr;
    QComboBox* m_waitAlert = nullptr;

    QWidget* m_rotation = nullptr;
    NativeText* m_rotationTitle = nullptr;
    QWidget* m_rotationCard = nullptr;
    QList<NativeSwitch*> m_rotationSwitches;

    QWidget* m_priority = nullptr;
    NativeText* m_priorityTitle = nullptr;
    NativeText* m_priorityName = nullptr;
    PillButton* m_clearPriority = nullptr;

    NativeText* m_commandTitle = nullptr;
    NativeText* m_commandState = nullptr;
    NativeText* m_commandPath = nullptr;
    PillButton* m_commandButton = nullptr;

    PillButton* m_welcome = nullptr;
};

} // namespace ombrix
