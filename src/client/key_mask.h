// Where the key is looked for in whatever the program writes: log lines,
// the journal, the results table and pages, standard output.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace lumitrel {

// The key's pieces, found in text as a reader would see it once decoded:
// JSON escapes ("\u0061", "\/"), percent escapes and HTML character
// references are undone, a few layers deep, and the text is looked at in
// every layer. A piece is any run of 12 characters of the key (the whole key
// when it is shorter), or of the Base64 of the key or of "Bearer " and the
// key, at any of the three places it can start within a longer Base64 text,
// in the standard and the URL alphabet. A key shorter than 8 characters is
// not looked for: it would garble ordinary words.
class KeyMask {
 public:
  explicit KeyMask(const QString& key);

  bool active() const { return window_ > 0; }
  // Whether masking would change `text`.
  bool found_in(std::string_view text) const;
  // Each stretch of `text` that shows a piece becomes "***"; true when any did.
  bool mask(std::string& text) const;

  // The mask of `key`, kept per thread for the last few keys asked for.
  static std::shared_ptr<const KeyMask> of(const QString& key);

 private:
  // Stretches of `text` [begin, end) that show a piece, in order and apart.
  std::vector<std::pair<size_t, size_t>> stretches(std::string_view text, bool first_only) const;
  // Starts in [first, last) of the pieces in `d`, appended to `out`.
  bool scan(std::string_view d, std::vector<size_t>* out, size_t first = 0,
            size_t last = SIZE_MAX) const;

  // The block at `at`, of a text that ends at `end`.
  uint64_t block_at(const char* at, const char* end) const;

  QString key_;
  size_t window_ = 0;  // bytes a piece is long; 0: nothing is looked for
  size_t block_ = 0;   // bytes of the blocks looked up first
  std::unordered_set<std::string> pieces_;
  std::unordered_set<uint64_t> blocks_;
  std::array<uint64_t, 1024> filter_{};  // one bit a block's hash's top 16 bits
};

}  // namespace lumitrel
