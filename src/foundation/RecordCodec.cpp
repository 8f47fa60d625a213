#include "foundation/RecordCodec.h"

#include <limits>

namespace ombrix::codec {

bool sameText(const QString& a, const QString& b) {
    if (a == b)
        return true;
    // Canonical equivalence: "é" precomposed equals "e" followed by the combining accent.
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

QString textFrom(const std::string& utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

std::string utf8Of(const QString& text) { return text.toStdString(); }

bool readValue(const Json& json, qint64& out, Trail*) {
    switch (json.type()) {
    case Json::value_t::number_integer:
        out = json.get<std::int64_t>();
        return true;
    case Json::value_t::number_unsigned: {
        const auto value = json.get<std::uint64_t>();
        if (value > std::uint64_t(std::numeric_limits<qint64>::max()))
            return false;
        out = qint64(value);
        return true;
    }
    case Json::value_t::number_float: {
        // 3.0 and 3e0 are whole numbers; 2^63 is the first double beyond the signed range.
        const double value = json.get<double>();
        constexpr double kLimit = 9223372036854775808.0;
        if (!std::isfinite(value) || std::trunc(value) != value || value < -kLimit || value >= kLimit)
            return false;
        out = qint64(value);
        return true;
    }
    default:
        return false;
    }
}

bool readValue(const Json& json, qint32& out, Trail* trail) {
    qint64 wide = 0;
    if (!readValue(json, wide, trail) || wide < std::numeric_limits<qint32>::min() ||
        wide > std::numeric_limits<qint32>::max())
        return false;
    out = qint32(wide);
    return true;
}

namespace {

// A cheap pass over the text that refuses nesting beyond kMaxDepth before the parser builds anything.
bool depthWithinLimit(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > kMaxDepth)
                return false;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return true;
}

} // namespace

std::optional<Json> parseDocument(std::string_view text) {
    if (!depthWithinLimit(text))
        return std::nullopt;
    Json json = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (json.is_discarded())
        return std::nullopt;
    return json;
}

std::string dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

} // namespace ombrix::codec
