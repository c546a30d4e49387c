#pragma once
// Texts inside the JSON files the game writes. JSON holds only UTF-8, but a stored text may be
// any bytes (a name typed on a keyboard with another encoding, a value from a network peer), and
// losing or mangling it is not an option: such a text is written as {"bytes": [..]} instead.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

// A JSON string when the text is valid UTF-8, else {"bytes": [b0, b1, ...]}.
nlohmann::json TextToJson(std::string_view text);

// The text back from either form; nullopt for anything else.
std::optional<std::string> TextFromJson(const nlohmann::json& value);

// The text quoted and escaped for a log line (control characters cannot break the line), and
// cut short when long.
std::string QuoteForLog(std::string_view text);

}  // namespace engine
