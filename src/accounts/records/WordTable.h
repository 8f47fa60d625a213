#pragma once

#include <QLatin1String>
#include <QString>

#include <initializer_list>
#include <utility>

namespace ombrix {

// Reads a word the engine sends into its case: words compare exactly, and any word the table does not hold reads as
// the neutral case `otherwise`.
template <typename Case>
Case wordIn(const QString& word, std::initializer_list<std::pair<QLatin1String, Case>> table, Case otherwise) {
    for (const auto& [text, value] : table)
        if (word == text)
            return value;
    return otherwise;
}

} // namespace ombrix
