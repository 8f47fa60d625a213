#include "accounts/records/AccountsMovePlanView.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace ombrix {

std::optional<QString> AccountsMovePlanView::prettifiedJSON() const {
    // The codec's JSON objects keep their members ordered by key, and its writer never escapes "/".
    try {
        const auto text = codec::toJson(*this).dump(2, ' ', false, codec::Json::error_handler_t::strict);
        return codec::textFrom(text);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace ombrix
