/*
 * Builds the three kinds of engine-start error. A cancellation is recognised by its domain alone,
 * so any error carrying that domain counts as one, whatever its code.
 */
#include "app/BrainError.h"

#include "platform/Bundle.h"

#include <cstring>

namespace ombrix {

namespace {

const QString kCancellationDomain = QStringLiteral("ombrix.cancelled");

} // namespace

bool BrainError::isCancellation() const { return domain == kCancellationDomain; }

BrainError BrainError::launch(QString message) {
    // The domain is the built bundle identifier with ".brain" appended; the code is always 1.
    return {Bundle::builtIdentifier() + QStringLiteral(".brain"), 1, std::move(message)};
}

BrainError BrainError::cancellation() {
    return {kCancellationDomain, 1, QStringLiteral("The engine start was cancelled")};
}

BrainError BrainError::posix(int number) {
    // The message is the C library's text for the error number, decoded from the local eight-bit
    // encoding.
    return {QStringLiteral("posix"), number, QString::fromLocal8Bit(std::strerror(number))};
}

} // namespace ombrix
