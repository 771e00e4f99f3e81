// Reading JSON text in place: an object's members found in one pass over its
// bytes, each value a view of the text, decoded only when asked for. A
// journal of a million lines is read this way at disk speed, where a
// document per line (every key a node, every string a copy) costs twenty
// times as much. The whole text is still checked: strings closed and in
// UTF-8, brackets matched, nothing after the value, so a torn line (or one
// of bytes no JSON writer leaves) reads as no line.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumitrel::json_scan {

enum class Kind { None, String, Number, Object, Array, True, False, Null };

struct Value {
  Kind kind = Kind::None;
  // A string's text between its quotes, still escaped; any other value's
  // text as written (an object or array with its brackets).
  std::string_view raw;
  bool escaped = false;  // a string with a backslash in it

  explicit operator bool() const { return kind != Kind::None; }
  bool is_string() const { return kind == Kind::String; }
  // The string's text; empty for any other value.
  std::string text() const;
  QString qstring() const;
  // An integer as JSON writes one (no fraction, no exponent) within 64 bits.
  std::optional<long long> integer() const;
  std::optional<double> number() const;  // any number
  std::optional<bool> boolean() const;
};

// A member's name with what a lookup compares first, worked out when the
// program is compiled: its first 8 bytes as a number and a hash bit.
struct Name {
  std::string_view text;
  unsigned long long head = 0;
  unsigned bit = 0;

  consteval Name(const char* name) : text(name) {  // NOLINT: names convert implicitly
    for (size_t i = 0; i < text.size() && i < 8; ++i)
      head |= static_cast<unsigned long long>(static_cast<unsigned char>(text[i])) << (8 * i);
    bit = hash_bit(head, text.size());
  }
  static constexpr unsigned hash_bit(unsigned long long head, size_t size) {
    return static_cast<unsigned>(((head ^ size) * 0x9E3779B97F4A7C15ULL) >> 58);
  }
};

// The members of one object, as views of its text.
class Object {
 public:
  Object() = default;
  // False (and no members) when `text` is not exactly one well-formed object.
  bool parse(std::string_view text);
  bool parse(const Value& v) { return v.kind == Kind::Object && parse(v.raw); }

  // The member's value (the last one of that name); a None value when absent.
  Value get(const Name& name) const;
  QString str(const Name& name) const;  // empty unless a string
  long long integer(const Name& name, long long fallback = 0) const;
  double real(const Name& name) const;          // 0 unless a number
  bool flag(const Name& name) const;            // true only for true
  QStringList strings(const Name& name) const;  // the strings of an array
  bool empty() const { return members_.empty(); }
  // Every member in the order written, its name decoded.
  void for_each(const std::function<void(const std::string& name, const Value&)>& f) const;

 private:
  struct Member {
    std::string_view key;  // as written; decoded when `escaped`
    bool escaped = false;
    unsigned long long head = 0;  // its first 8 bytes, for a quick look
    unsigned bit = 0;             // its hash, 0–63
    Value value;
  };
  std::vector<Member> members_;
  // A bit for each name's hash: most lookups of a name the object lacks end
  // at this word. Without two names of one hash, a lookup starts where the
  // last one matched, as names are mostly asked for in the order written.
  unsigned long long names_ = 0;
  bool shared_hash_ = false;
  mutable size_t cursor_ = 0;
};

// Calls `f(const Value&)` for each element of an array value; false when it
// is not a well-formed array.
bool for_each_element(const Value& array, const std::function<void(const Value&)>& f);

// One value from `p`: its end, or nullptr when the text there is not one.
const char* scan_value(const char* p, const char* end, Value& out, int depth = 0);

}  // namespace lumitrel::json_scan
