// Helpers over order-keeping JSON values that the whole program shares.
#pragma once

#include <QString>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "catalogue/catalogue.h"

namespace lumitrel {

// The advanced-JSON field of a tab as an object; empty text gives {}.
// Throws ArkError with "高级 JSON 解析失败：…" or "高级 JSON 必须是对象（{...}）".
Json parse_json_loose(const QString& text);

// The value at the first dotted path that resolves, or nullptr. Arrays are never indexed.
const Json* deep_get(const Json& value, std::initializer_list<std::string_view> paths);

// The first http(s) link under a member named like a url, video, image or file.
std::optional<QString> find_first_media_url(const Json& value);

// A JSON value as text, non-ASCII kept, for messages.
QString json_text(const Json& value);

// Parses bytes as JSON; nullopt when they are not JSON, or nest deeper than
// kMaxJsonDepth (every reader of a response walks it recursively), or hold
// more than kMaxJsonValues values.
std::optional<Json> try_parse_json(std::string_view bytes);
inline constexpr int kMaxJsonDepth = 512;
// Values (scalars, objects, arrays) a parsed answer may hold.
inline constexpr size_t kMaxJsonValues = 1000000;
bool json_depth_within(std::string_view text, int max_depth);

}  // namespace lumitrel
