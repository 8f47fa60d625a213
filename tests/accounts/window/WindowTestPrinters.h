/*
 * Gives GoogleTest readable forms of a native alert and a session-reading item, so a failed
 * expectation shows their texts rather than raw bytes.
 */
#pragma once

#include "accounts/window/NativeConfirm.h"
#include "accounts/window/NativeSessionReading.h"

// Readable failures: texts as text.
#include "accounts/records/RecordsTestSupport.h"

#include <QString>

#include <ostream>

namespace ombrix {

inline void PrintTo(const NativeAlert& alert, std::ostream* out) {
    *out << "{" << alert.title.toStdString() << " | " << alert.message.toStdString() << " | "
         << alert.primary.toStdString() << (alert.destructive ? " (destructive)" : "")
         << (alert.primaryDefault ? " (default)" : "") << " | " << alert.cancel.toStdString() << "}";
}

// The action prints as its underlying integer, not as a name.
inline void PrintTo(const NativeSessionReading::Item& item, std::ostream* out) {
    *out << "{" << int(item.action) << " " << item.text.toStdString() << " " << item.target.toStdString() << "}";
}

} // namespace ombrix
