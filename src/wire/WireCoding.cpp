#include "wire/WireCoding.h"

#include "wire/WireRules.h"

namespace vidar {

std::optional<nlohmann::json> parseJSONText(std::string_view text)
{
    try {
        auto json = nlohmann::json::parse(text.begin(), text.end(), nullptr, /* allow_exceptions */ false);
        if (json.is_discarded())
            return std::nullopt;
        return json;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string dumpJSON(const nlohmann::json& json)
{
    try {
        return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::exception&) {
        // Only invalid UTF-8 can make dump throw, and the replace handler takes care of that.
        return "null";
    }
}

namespace wire {

std::string joinPath(std::string_view prefix, std::string_view inner)
{
    std::string path(prefix);
    if (!inner.empty()) {
        if (inner.front() != '[' && !path.empty())
            path += '.';
        path += inner;
    }
    return path;
}

} // namespace wire

} // namespace vidar
