#pragma once

#include <QComboBox>

namespace ombrix {

// A drop-down list of choices. Assistive technologies know it by its label (the text made its buddy, or its
// accessible name) and read the chosen entry as its value: Qt's own list on Linux gives its chosen entry as its name
// too, so a screen reader would announce the entry and never what is being chosen.
class NativePicker : public QComboBox {
    Q_OBJECT
public:
    explicit NativePicker(QWidget* parent = nullptr);
};

} // namespace ombrix
