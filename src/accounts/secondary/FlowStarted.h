#pragma once

#include "foundation/NativeFlowError.h"

#include <QString>

#include <utility>
#include <variant>

namespace ombrix {

// What a flow's start request came to: the flow it started, or the text its screen shows. A request that failed
// and a start that the service refused read alike.
template <typename Result,
          typename Start = std::variant_alternative_t<0, decltype(std::declval<const Result&>().value().start())>>
std::variant<Start, QString> flowStarted(const Result& result) {
    if (!result)
        return result.localizedDescription();
    auto start = result.value().start();
    if (const auto* refused = std::get_if<NativeFlowError>(&start))
        return refused->localizedDescription();
    return std::get<Start>(std::move(start));
}

} // namespace ombrix
