#include "client/key_mask.h"

#include <algorithm>
#include <cstring>

namespace lumitrel {

namespace {

constexpr size_t kLongestPiece = 12;
constexpr qsizetype kShortestKey = 8;
// Text escaped again and again (a JSON string holding a URL holding JSON) is
// undone this many times at most.
constexpr int kLayers = 4;

uint64_t filter_slot(uint64_t h) {
  return (h * 0x9E3779B97F4A7C15ULL) >> 48;
}

std::string base64(std::string_view data, const char* alphabet) {
  std::string out;
  size_t i = 0;
  for (; i + 2 < data.size(); i += 3) {
    const uint32_t n = static_cast<unsigned char>(data[i]) << 16 |
                       static_cast<unsigned char>(data[i + 1]) << 8 |
                       static_cast<unsigned char>(data[i + 2]);
    for (int shift : {18, 12, 6, 0}) out += alphabet[(n >> shift) & 63];
  }
  if (i < data.size()) {
    uint32_t n = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) n |= static_cast<unsigned char>(data[i + 1]) << 8;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    if (i + 1 < data.size()) out += alphabet[(n >> 6) & 63];
  }
  return out;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value of `n` hex digits at `s`, or -1.
long hex_at(std::string_view s, size_t at, size_t n) {
  if (at + n > s.size()) return -1;
  long v = 0;
  for (size_t i = 0; i < n; ++i) {
    const int d = hex_value(s[at + i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

void put_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool has_escapes(std::string_view s) {
  for (const char c : s) {
    if (c == '\\' || c == '%' || c == '&') return true;
  }
  return false;
}

// A text with one layer of escapes undone; each byte knows the stretch of
// the original text it stands for.
struct View {
  std::string d;
  std::vector<uint32_t> from, to;
  // Where in `d` something was undone, [begin, end) in order: a piece this
  // layer shows and the one before did not overlaps one of these.
  std::vector<std::pair<size_t, size_t>> undone;
};

// A character reference at `at` ("&#97;", "&#x61;", "&amp;"): its code point
// and length, or a length of 0.
std::pair<uint32_t, size_t> html_reference(std::string_view s, size_t at) {
  static const std::pair<std::string_view, uint32_t> named[] = {
      {"&amp;", '&'},   {"&lt;", '<'},     {"&gt;", '>'},   {"&quot;", '"'},
      {"&apos;", '\''}, {"&sol;", '/'},    {"&plus;", '+'}, {"&equals;", '='},
      {"&colon;", ':'}, {"&percnt;", '%'}, {"&bsol;", '\\'}};
  const std::string_view rest = s.substr(at);
  for (const auto& [name, cp] : named) {
    if (rest.starts_with(name)) return {cp, name.size()};
  }
  if (rest.size() < 4 || rest[1] != '#') return {0, 0};
  const bool hex = rest[2] == 'x' || rest[2] == 'X';
  size_t i = hex ? 3 : 2;
  uint32_t cp = 0;
  const size_t first = i;
  for (; i < rest.size() && i - first < 8; ++i) {
    const int d =
        hex ? hex_value(rest[i]) : (rest[i] >= '0' && rest[i] <= '9' ? rest[i] - '0' : -1);
    if (d < 0) break;
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  if (i == first || i >= rest.size() || rest[i] != ';' || cp == 0 || cp > 0x10FFFF ||
      (cp >= 0xD800 && cp <= 0xDFFF))
    return {0, 0};
  return {cp, i + 1};
}

// One layer of JSON, percent and HTML escapes of `in` undone into `out`; the
// stretches are given by `from`/`to` (null: each byte is its own). False
// when there was nothing to undo.
// `mapped`: whether `out` is to know its stretches (a look for the key alone
// needs none).
bool decode_layer(std::string_view in, const std::vector<uint32_t>* from,
                  const std::vector<uint32_t>* to, View& out, bool mapped) {
  out.d.clear();
  out.from.clear();
  out.to.clear();
  out.undone.clear();
  out.d.reserve(in.size());
  if (mapped) {
    out.from.reserve(in.size());
    out.to.reserve(in.size());
  }
  bool changed = false;
  auto emit = [&](size_t begin, size_t end, auto&& put) {
    const size_t before = out.d.size();
    put();
    if (end - begin > 1) out.undone.emplace_back(before, out.d.size());
    if (!mapped) return;
    const uint32_t b = from ? (*from)[begin] : static_cast<uint32_t>(begin);
    const uint32_t e = to ? (*to)[end - 1] : static_cast<uint32_t>(end);
    for (size_t k = before; k < out.d.size(); ++k) {
      out.from.push_back(b);
      out.to.push_back(e);
    }
  };
  for (size_t i = 0; i < in.size();) {
    // A run with nothing to undo goes over as it is.
    size_t plain = i;
    while (plain < in.size() && in[plain] != '\\' && in[plain] != '%' && in[plain] != '&') ++plain;
    if (plain > i) {
      out.d.append(in.substr(i, plain - i));
      if (mapped) {
        for (size_t k = i; k < plain; ++k) {
          out.from.push_back(from ? (*from)[k] : static_cast<uint32_t>(k));
          out.to.push_back(to ? (*to)[k] : static_cast<uint32_t>(k + 1));
        }
      }
      i = plain;
      continue;
    }
    const char c = in[i];
    size_t n = 0;
    uint32_t cp = 0;
    if (c == '\\' && i + 1 < in.size()) {
      const char next = in[i + 1];
      if (next == 'u') {
        const long unit = hex_at(in, i + 2, 4);
        if (unit >= 0 && (unit < 0xD800 || unit > 0xDFFF)) {
          cp = static_cast<uint32_t>(unit);
          n = 6;
        } else if (unit >= 0xD800 && unit < 0xDC00 && i + 7 < in.size() && in[i + 6] == '\\' &&
                   in[i + 7] == 'u') {
          const long low = hex_at(in, i + 8, 4);
          if (low >= 0xDC00 && low <= 0xDFFF) {
            cp = 0x10000 + ((static_cast<uint32_t>(unit) - 0xD800) << 10) +
                 (static_cast<uint32_t>(low) - 0xDC00);
            n = 12;
          }
        }
      } else {
        static constexpr std::string_view kFrom = "/\\\"bfnrt", kTo = "/\\\"\b\f\n\r\t";
        if (const size_t at = kFrom.find(next); at != std::string_view::npos) {
          cp = static_cast<unsigned char>(kTo[at]);
          n = 2;
        }
      }
    } else if (c == '%') {
      if (const long v = hex_at(in, i + 1, 2); v >= 0) {
        // A byte, not a code point: percent escapes spell UTF-8 byte by byte.
        emit(i, i + 3, [&] { out.d += static_cast<char>(v); });
        i += 3;
        changed = true;
        continue;
      }
    } else if (c == '&') {
      std::tie(cp, n) = html_reference(in, i);
    }
    if (n > 0) {
      emit(i, i + n, [&] { put_utf8(out.d, cp); });
      i += n;
      changed = true;
    } else {
      emit(i, i + 1, [&] { out.d += c; });
      ++i;
    }
  }
  return changed;
}

void merge(std::vector<std::pair<size_t, size_t>>& spans) {
  std::sort(spans.begin(), spans.end());
  size_t kept = 0;
  for (const auto& s : spans) {
    if (kept > 0 && s.first <= spans[kept - 1].second) {
      spans[kept - 1].second = std::max(spans[kept - 1].second, s.second);
    } else {
      spans[kept++] = s;
    }
  }
  spans.resize(kept);
}

}  // namespace

KeyMask::KeyMask(const QString& key) : key_(key.trimmed()) {
  if (key_.size() < kShortestKey) return;
  const std::string k = key_.toStdString();
  window_ = std::min(kLongestPiece, k.size());
  // Every piece holds, at whichever of its first four bytes a multiple of
  // four falls, a block this long: the text is looked at every four bytes.
  block_ = std::min<size_t>(8, window_ - 3);
  auto add = [this](std::string_view s) {
    for (size_t i = 0; i + window_ <= s.size(); ++i) pieces_.emplace(s.substr(i, window_));
    for (size_t i = 0; i + block_ <= s.size(); ++i) {
      const uint64_t v = block_at(s.data() + i, s.data() + s.size());
      blocks_.insert(v);
      const uint64_t slot = filter_slot(v);
      filter_[slot >> 6] |= uint64_t{1} << (slot & 63);
    }
  };
  add(k);
  static const char* kAlphabets[] = {
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"};
  for (const char* alphabet : kAlphabets) {
    for (const std::string_view prefix : {"", "Bearer ", "bearer "}) {
      const std::string data = std::string(prefix) + k;
      for (size_t skew = 0; skew < 3; ++skew) {
        // Base64 characters carry 6 bits: those made of the data's bits alone,
        // whatever bytes stand before and after it.
        const std::string encoded = base64(std::string(skew, '\0') + data, alphabet);
        const size_t first = (8 * skew + 5) / 6;
        const size_t last = 8 * (skew + data.size()) / 6;
        if (last > first) add(std::string_view(encoded).substr(first, last - first));
      }
    }
  }
}

uint64_t KeyMask::block_at(const char* at, const char* end) const {
  uint64_t v = 0;
  if (end - at >= 8) {
    std::memcpy(&v, at, 8);
    return block_ == 8 ? v : v & ((uint64_t{1} << (8 * block_)) - 1);
  }
  std::memcpy(&v, at, block_);
  return v;
}

bool KeyMask::scan(std::string_view d, std::vector<size_t>* out, size_t first, size_t last) const {
  if (window_ == 0 || d.size() < window_) return false;
  const size_t n = d.size();
  last = std::min(last, n - window_ + 1);
  bool found = false;
  // A piece starting at p holds the block at the first of first, first + 4,
  // … that is p or after it, three bytes on at most.
  for (size_t at = first; at < last + 3 && at + block_ <= n; at += 4) {
    const uint64_t v = block_at(d.data() + at, d.data() + n);
    const uint64_t slot = filter_slot(v);
    if (!(filter_[slot >> 6] & (uint64_t{1} << (slot & 63)))) continue;
    if (!blocks_.count(v)) continue;
    for (size_t start = at >= first + 3 ? at - 3 : first; start <= at && start < last; ++start) {
      if (!pieces_.count(std::string(d.substr(start, window_)))) continue;
      found = true;
      if (!out) return true;
      out->push_back(start);
    }
  }
  return found;
}

std::vector<std::pair<size_t, size_t>> KeyMask::stretches(std::string_view text,
                                                          bool first_only) const {
  std::vector<std::pair<size_t, size_t>> spans;
  if (window_ == 0 || text.size() < window_) return spans;
  std::vector<size_t> starts;
  if (first_only ? scan(text, nullptr) : scan(text, &starts)) {
    if (first_only) return {{0, 0}};
    for (const size_t s : starts) spans.emplace_back(s, s + window_);
  }
  if (has_escapes(text)) {
    // Kept per thread: the journal's every line comes through here.
    thread_local View views[2];
    const View* prev = nullptr;
    std::string_view layer = text;
    for (int depth = 0; depth < kLayers; ++depth) {
      View& cur = views[depth % 2];
      if (!decode_layer(layer, prev ? &prev->from : nullptr, prev ? &prev->to : nullptr, cur,
                        !first_only))
        break;
      // Only the pieces that take in something undone here are new.
      starts.clear();
      size_t done = 0;
      for (const auto& [begin, end] : cur.undone) {
        const size_t first = std::max(done, begin >= window_ ? begin - window_ + 1 : 0);
        if (first >= end) continue;
        if (first_only ? scan(cur.d, nullptr, first, end) : scan(cur.d, &starts, first, end)) {
          if (first_only) return {{0, 0}};
        }
        done = end;
      }
      for (const size_t s : starts) spans.emplace_back(cur.from[s], cur.to[s + window_ - 1]);
      if (!has_escapes(cur.d)) break;
      prev = &cur;
      layer = cur.d;
    }
  }
  merge(spans);
  return spans;
}

bool KeyMask::found_in(std::string_view text) const {
  return !stretches(text, true).empty();
}

bool KeyMask::mask(std::string& text) const {
  // Most texts hold no key: a look without the stretches' bookkeeping first.
  if (!found_in(text)) return false;
  const auto spans = stretches(text, false);
  for (auto it = spans.rbegin(); it != spans.rend(); ++it)
    text.replace(it->first, it->second - it->first, "***");
  return !spans.empty();
}

std::shared_ptr<const KeyMask> KeyMask::of(const QString& key) {
  // A window's log masks with both the key typed and the key stored.
  thread_local std::vector<std::shared_ptr<const KeyMask>> kept;
  const QString k = key.trimmed();
  for (size_t i = 0; i < kept.size(); ++i) {
    if (kept[i]->key_ == k) {
      std::rotate(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(i),
                  kept.begin() + static_cast<std::ptrdiff_t>(i) + 1);
      return kept.front();
    }
  }
  kept.insert(kept.begin(), std::make_shared<const KeyMask>(k));
  if (kept.size() > 4) kept.pop_back();
  return kept.front();
}

}  // namespace lumitrel
