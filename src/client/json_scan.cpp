#include "client/json_scan.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace lumitrel::json_scan {

namespace {

// Deeper than any line the program writes; a hostile file nests no further.
constexpr int kMaxDepth = 64;

const char* skip_space(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')) ++p;
  return p;
}

char32_t hex4(const char* p) {
  unsigned v = 0;
  std::from_chars(p, p + 4, v, 16);
  return static_cast<char32_t>(v);
}

// Whether the bytes are UTF-8 as a writer of JSON writes it: no stray
// continuation byte, no overlong form, no surrogate, nothing past U+10FFFF.
bool valid_utf8(const char* text, const char* end) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const auto* e = reinterpret_cast<const unsigned char*>(end);
  while (p < e) {
    if (e - p >= 8) {
      unsigned long long word = 0;
      std::memcpy(&word, p, 8);
      if ((word & 0x8080808080808080ULL) == 0) {
        p += 8;
        continue;
      }
    }
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    int more = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      more = 1;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
    } else {
      return false;
    }
    if (e - p <= more) return false;
    const unsigned char second = p[1];
    if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) ||
        (c == 0xF0 && second < 0x90) || (c == 0xF4 && second > 0x8F))
      return false;
    for (int i = 1; i <= more; ++i) {
      if ((p[i] & 0xC0) != 0x80) return false;
    }
    p += more + 1;
  }
  return true;
}

// From just past an opening quote: just past the closing one, or nullptr
// (also for text that is not UTF-8: no writer of JSON leaves such bytes).
const char* scan_string(const char* p, const char* end, bool& escaped) {
  escaped = false;
  const char* const begin = p;
  // A byte of 0x80 or more seen: the text is checked as UTF-8 once it ends.
  bool wide = false;
  while (p < end) {
#ifdef __SSE2__
    // Sixteen bytes at a time to the next quote, backslash or control character.
    while (end - p >= 16) {
      const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      const __m128i quote = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('"'));
      const __m128i slash = _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\\'));
      // Bytes below 0x20: unchanged by a saturating subtraction of 0x1F only when 0.
      const __m128i control =
          _mm_cmpeq_epi8(_mm_subs_epu8(chunk, _mm_set1_epi8(0x1F)), _mm_setzero_si128());
      const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quote, slash), control));
      // The high bits of the chunk (some perhaps past the stop: the check is only asked for).
      wide |= _mm_movemask_epi8(chunk) != 0;
      if (mask != 0) {
        p += __builtin_ctz(static_cast<unsigned>(mask));
        break;
      }
      p += 16;
    }
    if (p >= end) break;
#endif
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"') return !wide || valid_utf8(begin, p) ? p + 1 : nullptr;
    if (c == '\\') {
      escaped = true;
      if (p + 1 >= end) return nullptr;
      const char e = p[1];
      if (e == 'u') {
        if (end - p < 6) return nullptr;
        for (int i = 2; i < 6; ++i) {
          if (!std::isxdigit(static_cast<unsigned char>(p[i]))) return nullptr;
        }
        // Half of a surrogate pair only as the first of both halves, as JSON has it.
        const char32_t unit = hex4(p + 2);
        if (unit >= 0xDC00 && unit < 0xE000) return nullptr;
        if (unit >= 0xD800 && unit < 0xDC00) {
          if (end - p < 12 || p[6] != '\\' || p[7] != 'u') return nullptr;
          for (int i = 8; i < 12; ++i) {
            if (!std::isxdigit(static_cast<unsigned char>(p[i]))) return nullptr;
          }
          const char32_t low = hex4(p + 8);
          if (low < 0xDC00 || low >= 0xE000) return nullptr;
          p += 12;
          continue;
        }
        p += 6;
        continue;
      }
      if (!std::strchr("\"\\/bfnrt", e) || e == 0) return nullptr;
      p += 2;
      continue;
    }
    if (c < 0x20) return nullptr;  // JSON writes control characters escaped
    wide |= c >= 0x80;
    ++p;
  }
  return nullptr;
}

bool digit(const char* p, const char* end) {
  return p < end && *p >= '0' && *p <= '9';
}

// A number as JSON writes one: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?
const char* scan_number(const char* p, const char* end) {
  const char* start = p;
  bool exponent = false;
  if (p < end && *p == '-') ++p;
  if (!digit(p, end)) return nullptr;
  if (*p == '0') {
    ++p;
  } else {
    while (digit(p, end)) ++p;
  }
  if (p < end && *p == '.') {
    if (!digit(++p, end)) return nullptr;
    while (digit(p, end)) ++p;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    exponent = true;
    ++p;
    if (p < end && (*p == '+' || *p == '-')) ++p;
    if (!digit(p, end)) return nullptr;
    while (digit(p, end)) ++p;
  }
  // A number too large for a double is no number (as JSON parsers have it);
  // only an exponent or a long run of digits can be one.
  if (exponent || p - start > 300) {
    double v = 0;
    if (std::from_chars(start, p, v).ec == std::errc::result_out_of_range) {
      // Out of range one way or the other: too small reads as 0, too large is refused.
      const char* e = std::find_if(start, p, [](char c) { return c == 'e' || c == 'E'; });
      const bool tiny = e != p && e + 1 < p && e[1] == '-';
      if (!tiny) return nullptr;
    }
  }
  return p;
}

const char* scan_literal(const char* p, const char* end, std::string_view word) {
  if (static_cast<size_t>(end - p) < word.size() || std::string_view(p, word.size()) != word)
    return nullptr;
  return p + word.size();
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// A string's escaped text decoded (it was checked when scanned).
std::string unescape(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\') {
      out += c;
      continue;
    }
    const char e = raw[++i];
    switch (e) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        char32_t cp = hex4(raw.data() + i + 1);
        i += 4;
        if (cp >= 0xD800 && cp < 0xDC00) {
          // A pair of escapes for a character beyond the first plane.
          if (i + 6 < raw.size() && raw.substr(i + 1, 2) == "\\u") {
            const char32_t low = hex4(raw.data() + i + 3);
            if (low >= 0xDC00 && low < 0xE000) {
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
              i += 6;
            } else {
              cp = 0xFFFD;
            }
          } else {
            cp = 0xFFFD;
          }
        } else if (cp >= 0xDC00 && cp < 0xE000) {
          cp = 0xFFFD;  // half a pair
        }
        append_utf8(out, cp);
        break;
      }
      default:
        out += e;
        break;  // " \ /
    }
  }
  return out;
}

// A name's first 8 bytes as a number: most names differ there, so most
// comparisons of a lookup are one of numbers.
// `end` is where the text holding the name ends: with 8 bytes to read
// there, one load and a mask (a name is followed by at least `":0}`).
unsigned long long head_of(std::string_view name, const char* end) {
  unsigned long long h = 0;
  if (end - name.data() >= 8) {
    std::memcpy(&h, name.data(), 8);
    if (name.size() < 8) h &= (1ULL << (8 * name.size())) - 1;
    return h;
  }
  for (size_t i = 0; i < name.size() && i < 8; ++i)
    h |= static_cast<unsigned long long>(static_cast<unsigned char>(name[i])) << (8 * i);
  return h;
}

// Two names of one size and first 8 bytes: the same past them, too.
bool same_rest(std::string_view a, std::string_view b) {
  for (size_t i = 8; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

unsigned bit_of(unsigned long long head, size_t size) {
  return Name::hash_bit(head, size);
}

}  // namespace

const char* scan_value(const char* p, const char* end, Value& out, int depth) {
  p = skip_space(p, end);
  if (p >= end) return nullptr;
  const char* start = p;
  switch (*p) {
    case '"': {
      bool escaped = false;
      const char* after = scan_string(p + 1, end, escaped);
      if (!after) return nullptr;
      out = {Kind::String, std::string_view(p + 1, static_cast<size_t>(after - 1 - (p + 1))),
             escaped};
      return after;
    }
    case '{':
    case '[': {
      if (depth >= kMaxDepth) return nullptr;
      const bool object = *p == '{';
      const char close = object ? '}' : ']';
      p = skip_space(p + 1, end);
      if (p < end && *p == close) {
        out = {object ? Kind::Object : Kind::Array, std::string_view(start, p + 1 - start), false};
        return p + 1;
      }
      while (true) {
        Value item;
        if (object) {
          p = skip_space(p, end);
          bool escaped = false;
          if (p >= end || *p != '"' || !(p = scan_string(p + 1, end, escaped))) return nullptr;
          p = skip_space(p, end);
          if (p >= end || *p != ':') return nullptr;
          ++p;
        }
        if (!(p = scan_value(p, end, item, depth + 1))) return nullptr;
        p = skip_space(p, end);
        if (p >= end) return nullptr;
        if (*p == close) break;
        if (*p != ',') return nullptr;
        ++p;
      }
      out = {object ? Kind::Object : Kind::Array, std::string_view(start, p + 1 - start), false};
      return p + 1;
    }
    case 't':
      p = scan_literal(p, end, "true");
      out = {Kind::True, std::string_view(start, 4), false};
      return p;
    case 'f':
      p = scan_literal(p, end, "false");
      out = {Kind::False, std::string_view(start, 5), false};
      return p;
    case 'n':
      p = scan_literal(p, end, "null");
      out = {Kind::Null, std::string_view(start, 4), false};
      return p;
    default:
      p = scan_number(p, end);
      if (p) out = {Kind::Number, std::string_view(start, static_cast<size_t>(p - start)), false};
      return p;
  }
}

std::string Value::text() const {
  if (kind != Kind::String) return {};
  return escaped ? unescape(raw) : std::string(raw);
}

QString Value::qstring() const {
  if (kind != Kind::String) return {};
  if (!escaped) return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
  const std::string t = unescape(raw);
  return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

std::optional<long long> Value::integer() const {
  if (kind != Kind::Number || raw.find_first_of(".eE") != std::string_view::npos) return {};
  long long v = 0;
  const auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  if (ec != std::errc() || ptr != raw.data() + raw.size()) return {};
  return v;
}

std::optional<double> Value::number() const {
  if (kind != Kind::Number) return {};
  double v = 0;
  const auto [ptr, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), v);
  if (ec != std::errc() || !std::isfinite(v)) return {};
  return v;
}

std::optional<bool> Value::boolean() const {
  if (kind == Kind::True) return true;
  if (kind == Kind::False) return false;
  return {};
}

bool Object::parse(std::string_view text) {
  members_.clear();
  names_ = 0;
  shared_hash_ = false;
  cursor_ = 0;
  const char* p = skip_space(text.data(), text.data() + text.size());
  const char* end = text.data() + text.size();
  if (p >= end || *p != '{') return false;
  p = skip_space(p + 1, end);
  if (p < end && *p == '}') return skip_space(p + 1, end) == end;
  while (true) {
    if (p >= end || *p != '"') return members_.clear(), false;
    // Filled where it stays: a member built aside and copied in costs more
    // than reading the line.
    Member& m = members_.emplace_back();
    const char* after = scan_string(p + 1, end, m.escaped);
    if (!after) return members_.clear(), false;
    m.key = std::string_view(p + 1, static_cast<size_t>(after - 1 - (p + 1)));
    m.head = head_of(m.key, end);
    if (m.escaped) {
      shared_hash_ = true;  // its name is known only decoded: every lookup looks at it
    } else {
      m.bit = bit_of(m.head, m.key.size());
      if (names_ & (1ULL << m.bit)) shared_hash_ = true;
      names_ |= 1ULL << m.bit;
    }
    p = skip_space(after, end);
    if (p >= end || *p != ':') return members_.clear(), false;
    if (!(p = scan_value(p + 1, end, m.value, 1))) return members_.clear(), false;
    p = skip_space(p, end);
    if (p >= end) return members_.clear(), false;
    if (*p == '}') break;
    if (*p != ',') return members_.clear(), false;
    p = skip_space(p + 1, end);
  }
  if (skip_space(p + 1, end) != end) return members_.clear(), false;
  return true;
}

Value Object::get(const Name& key) const {
  const std::string_view name = key.text;
  const unsigned long long head = key.head;
  if (!shared_hash_) {
    if (!(names_ & (1ULL << key.bit))) return {};
    const size_t n = members_.size();
    size_t i = cursor_ < n ? cursor_ : 0;
    for (size_t k = 0; k < n; ++k, ++i) {
      if (i == n) i = 0;
      const Member& m = members_[i];
      if (m.head == head && m.key.size() == name.size() &&
          (name.size() <= 8 || same_rest(m.key, name))) {
        cursor_ = i + 1;
        return m.value;
      }
    }
    return {};
  }
  for (auto it = members_.rbegin(); it != members_.rend(); ++it) {
    if (it->escaped) {
      if (unescape(it->key) == name) return it->value;
    } else if (it->head == head && it->key.size() == name.size() &&
               (name.size() <= 8 ||
                std::memcmp(it->key.data() + 8, name.data() + 8, name.size() - 8) == 0)) {
      return it->value;
    }
  }
  return {};
}

void Object::for_each(const std::function<void(const std::string&, const Value&)>& f) const {
  for (const Member& m : members_) f(m.escaped ? unescape(m.key) : std::string(m.key), m.value);
}

QString Object::str(const Name& name) const {
  return get(name).qstring();
}

long long Object::integer(const Name& name, long long fallback) const {
  return get(name).integer().value_or(fallback);
}

double Object::real(const Name& name) const {
  return get(name).number().value_or(0);
}

bool Object::flag(const Name& name) const {
  return get(name).kind == Kind::True;
}

QStringList Object::strings(const Name& name) const {
  QStringList out;
  for_each_element(get(name), [&](const Value& v) {
    if (v.is_string()) out << v.qstring();
  });
  return out;
}

bool for_each_element(const Value& array, const std::function<void(const Value&)>& f) {
  if (array.kind != Kind::Array) return false;
  const char* p = array.raw.data() + 1;
  const char* end = array.raw.data() + array.raw.size() - 1;  // the closing bracket
  p = skip_space(p, end);
  while (p < end) {
    Value v;
    if (!(p = scan_value(p, end, v, 1))) return false;
    f(v);
    p = skip_space(p, end);
    if (p < end && *p == ',') p = skip_space(p + 1, end);
  }
  return true;
}

}  // namespace lumitrel::json_scan
