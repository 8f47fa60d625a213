#include "design/ui/NativePicker.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QItemSelectionModel>

#include <algorithm>

namespace ombrix {

namespace {

// The list as assistive technologies know it: named by its label, valued by its chosen entry, which it also gives as
// its text (read-only, no caret, nothing selected in it), its list of entries (the popup) as its one part, and opened
// or closed by its action.
class PickerAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit PickerAccessible(NativePicker* picker) : QAccessibleWidget(picker, QAccessible::ComboBox) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // The name is the widget's own: its accessible name, else its buddy's text. An entry chosen while the picker's
    // signals were held back (a page filling it quietly) told no one: the list is brought in step as the picker is
    // read, and as its list is reached through it.
    QString text(QAccessible::Text t) const override {
        picker()->selectChosen();
        return t == QAccessible::Value ? chosen() : QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.expandable = true;
        state.expanded = picker()->view()->isVisible();
        state.readOnly = true;
        return state;
    }
    int childCount() const override { return 1; }
    QAccessibleInterface* child(int index) const override {
        if (index != 0)
            return nullptr;
        picker()->selectChosen();
        return QAccessible::queryAccessibleInterface(picker()->view());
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

    // The chosen entry as text.
    QString text(int start, int end) const override {
        const QString all = chosen();
        start = std::clamp(start, 0, int(all.size()));
        end = end < 0 ? int(all.size()) : std::clamp(end, start, int(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return int(chosen().size()); }
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void selection(int, int* start, int* end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int* start, int* end) const override {
        *start = 0;
        *end = characterCount();
        return {};
    }

private:
    NativePicker* picker() const { return static_cast<NativePicker*>(widget()); }
    QString chosen() const { return picker()->currentText(); }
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
    connect(this, &QComboBox::currentIndexChanged, this, &NativePicker::selectChosen);
}

void NativePicker::hidePopup() {
    QComboBox::hidePopup();
    // An entry the keyboard went through in the open list, and left without choosing it, is not the chosen one.
    selectChosen();
}

void NativePicker::selectChosen() {
    QItemSelectionModel* selection = view()->selectionModel();
    const QModelIndex chosen = model()->index(currentIndex(), modelColumn(), rootModelIndex());
    if (!selection || selection->isSelected(chosen))
        return;
    if (chosen.isValid())
        selection->select(chosen, QItemSelectionModel::ClearAndSelect);
    else
        selection->clearSelection();
}

} // namespace ombrix
