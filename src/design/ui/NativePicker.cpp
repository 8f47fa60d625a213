#include "design/ui/NativePicker.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace ombrix {

namespace {

// The list as assistive technologies know it: named by its label, valued by its chosen entry, its list of entries
// (the popup) as its one part, and opened or closed by its action.
class PickerAccessible : public QAccessibleWidget {
public:
    explicit PickerAccessible(NativePicker* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    // The name is the widget's own: its accessible name, else its buddy's text.
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? picker()->currentText() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = picker()->view()->isVisible();
        return state;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        return index == 0 ? QAccessible::queryAccessibleInterface(picker()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child && child->object() == picker()->view() ? 0 : -1;
    }
    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString& action) override {
        if (action != showMenuAction() && action != pressAction())
            return;
        if (picker()->view()->isVisible())
            picker()->hidePopup();
        else if (picker()->isEnabled())
            picker()->showPopup();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    NativePicker* picker() const { return static_cast<NativePicker*>(widget()); }
};

QAccessibleInterface* makePickerAccessible(const QString& key, QObject* object) {
    if (key == QLatin1String("ombrix::NativePicker"))
        if (auto* picker = qobject_cast<NativePicker*>(object))
            return new PickerAccessible(picker);
    return nullptr;
}

} // namespace

NativePicker::NativePicker(QWidget* parent) : QComboBox(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(makePickerAccessible);
        return true;
    }();
    (void)installed;
}

} // namespace ombrix
