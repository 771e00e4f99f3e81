#include "client/json_util.h"
#include "catalogue/json_walk.h"
#include "catalogue/tx.h"

#include <cstdint>

#include "client/ark_error.h"

namespace lumitrel {

// Counts a surrogate pair as one character, so a cut never splits it: "a😀b" with n = 2 advances 1
// + 2 units and keeps "a😀". A lone surrogate counts as one.
QString left_chars(const QString& text, qsizetype n) {
  qsizetype units = 0;
  for (qsizetype chars = 0; units < text.size() && chars < n; ++chars) {
    units += (text.at(units).isHighSurrogate() && units + 1 < text.size() &&
              text.at(units + 1).isLowSurrogate())
                 ? 2
                 : 1;
  }
  return text.left(units);
}

namespace {

// One pass over a JSON text outside its strings: false as soon as it nests
// deeper than max_depth or holds more than max_values values (every "{", "["
// and "," counts one), so neither a parser nor its memory ever sees it.
bool json_shape_within(std::string_view text, int max_depth, size_t max_values) {
  int depth = 0;
  // Starts at 1 because commas separate values: "[1,2]" gives 1 + 1 for the bracket + 1 for the
  // comma = 3, the array and its two numbers. An empty container counts one too many.
  size_t values = 1;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > max_depth || ++values > max_values) return false;
    } else if (c == ']' || c == '}') {
      --depth;
    } else if (c == ',') {
      if (++values > max_values) return false;
    }
  }
  return true;
}

}  // namespace

bool json_depth_within(std::string_view text, int max_depth) {
  return json_shape_within(text, max_depth, SIZE_MAX);
}

Json parse_json_loose(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return Json::object();
  Json value;
  const std::string utf8 = trimmed.toStdString();
  if (!json_depth_within(utf8, kMaxJsonDepth)) {
    throw ArkError(tx("高级 JSON 解析失败：嵌套层数超过 %1").arg(kMaxJsonDepth));
  }
  try {
    value = Json::parse(utf8);
  } catch (const Json::parse_error& e) {
    // Where it went wrong, as an editor counts: lines from 1, characters
    // (not bytes) from 1; past the end means something was left open.
    const size_t at = e.byte == 0 ? 0 : e.byte - 1;
    if (at >= utf8.size()) {
      throw ArkError(tx("高级 JSON 不完整：缺少结尾的引号、} 或 ]"));
    }
    // Counted in the lines the user sees, the blank ones trimmed off included.
    qsizetype line = 1, column = 1;
    for (qsizetype i = 0; i < text.size() && text.at(i).isSpace(); ++i) {
      if (text.at(i) == u'\n') ++line;
    }
    for (size_t i = 0; i < at; ++i) {
      const auto c = static_cast<unsigned char>(utf8[i]);
      if (c == '\n') {
        ++line;
        column = 1;
      } else if ((c & 0xC0) != 0x80) {
        ++column;
      }
    }
    throw ArkError(tx("高级 JSON 第 %1 行第 %2 列有误：请检查引号、逗号与括号"
                      "（键名需用双引号，最后一项后不能有逗号）")
                       .arg(line)
                       .arg(column));
  } catch (const Json::exception&) {
    throw ArkError(tx("高级 JSON 解析失败：不是有效的 JSON"));
  }
  if (!value.is_object()) throw ArkError(tx("高级 JSON 必须是对象（{...}）"));
  return value;
}

// The result points into `value`, so it is valid only while `value` lives unchanged. For "a.b" the
// loop looks up "a", then "b" inside it; a missing member or a non-object on the way moves on to
// the next path. A member holding null still counts as resolved.
const Json* deep_get(const Json& value, std::initializer_list<std::string_view> paths) {
  for (std::string_view path : paths) {
    const Json* current = &value;
    bool resolved = true;
    size_t start = 0;
    while (true) {
      const size_t dot = path.find('.', start);
      const std::string_view segment =
          path.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
      if (!current->is_object()) {
        resolved = false;
        break;
      }
      auto it = current->find(std::string(segment));
      if (it == current->end()) {
        resolved = false;
        break;
      }
      current = &*it;
      if (dot == std::string_view::npos) break;
      start = dot + 1;
    }
    if (resolved) return current;
  }
  return nullptr;
}

std::optional<QString> find_first_media_url(const Json& value) {
  std::optional<QString> found;
  visit_members(value, [&](const std::string& key, const Json& member) {
    if (!member.is_string()) return false;
    const std::string& s = member.get_ref<const std::string&>();
    if (!s.starts_with("http://") && !s.starts_with("https://")) return false;
    const QString name = QString::fromStdString(key).toLower();
    if (!name.contains(QStringLiteral("url")) && !name.contains(QStringLiteral("video")) &&
        !name.contains(QStringLiteral("image")) && !name.contains(QStringLiteral("file")))
      return false;
    found = QString::fromStdString(s);
    return true;
  });
  return found;
}

// Invalid UTF-8 is replaced instead of making dump throw, and indent -1 keeps the text on one
// line.
QString json_text(const Json& value) {
  return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

std::optional<Json> try_parse_json(std::string_view bytes) {
  // Each parsed value costs far more memory than its text; a body of many
  // tiny values is refused before it can exhaust the machine.
  if (!json_shape_within(bytes, kMaxJsonDepth, kMaxJsonValues)) return std::nullopt;
  // With exceptions off, a syntax error comes back as a discarded value, which must be tested
  // before use.
  Json value = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace lumitrel
