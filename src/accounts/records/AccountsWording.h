#pragma once

#include <QString>

#include <functional>

namespace ombrix {

// What the readings of the records need to put a value into words: the language, the e-mail masking and the
// locale's way of writing moments, numbers, percentages and durations. The store fills it from its own state; tests
// fill it with plain stand-ins.
struct AccountsWording {
    bool french = false;
    std::function<QString(const QString&)> display; // masks e-mail addresses while they are hidden
    std::function<QString(double at)> time;         // an epoch-ms moment
    std::function<QString(double value)> number;    // no fraction digits
    std::function<QString(double share)> percent;   // a fraction, 1 = 100 %
    std::function<QString(double until, double now)> duration;

    QString text(const QString& frenchText, const QString& englishText) const {
        return french ? frenchText : englishText;
    }
    QString shown(const QString& value) const { return display ? display(value) : value; }
};

// The last component of a path as the screens name a folder: trailing separators do not count, and a path made only
// of separators is named "/".
QString lastPathComponent(const QString& path);

} // namespace ombrix
