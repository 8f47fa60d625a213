#pragma once

#include <QString>

namespace ombrix {

// An error that carries exactly the sentence the user reads: no prefix, suffix or code.
struct NativeFlowError {
    QString message;

    explicit NativeFlowError(QString text) : message(std::move(text)) {}
    QString localizedDescription() const { return message; }
};

} // namespace ombrix
