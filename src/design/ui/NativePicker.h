#pragma once

#include <QComboBox>

namespace ombrix {

// A drop-down list of choices. Assistive technologies know it by its label (the text made its buddy, or its
// accessible name) and read the chosen entry as its value: Qt's own list on Linux gives its chosen entry as its name
// too, so a screen reader would announce the entry and never what is being chosen. The accessibility bus carries no
// value of a list, so the chosen entry is also its text, as an editable list's would be, and the entry selected in its
// list of entries.
class NativePicker : public QComboBox {
    Q_OBJECT
public:
    explicit NativePicker(QWidget* parent = nullptr);

    void hidePopup() override;
    // Selects the chosen entry in the list of entries, where assistive technologies look for it: the list selects it
    // itself only while it is open.
    void selectChosen();
};

} // namespace ombrix
