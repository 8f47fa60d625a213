#pragma once

#include <QString>

namespace ombrix {

// Why the engine could not be started: a launch failure with one fixed English message, a start overtaken by a
// stop, or the system's refusal to run the runtime.
struct BrainError {
    QString domain;
    int code = 0;
    QString message;

    QString localizedDescription() const { return message; }
    friend bool operator==(const BrainError&, const BrainError&) = default;
    bool isCancellation() const;

    // The launch failures: domain `<bundle identifier>.brain`, code 1.
    static BrainError launch(QString message);
    static BrainError cancellation();
    static BrainError posix(int number);
};

} // namespace ombrix
