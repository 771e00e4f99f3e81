// Request bodies that carry local photos: the photo is read, Base64-encoded
// and written to the socket a piece at a time, never held whole in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace lumitrel {

// A piece of a request body made as it is sent (a local photo's data URL).
// Reads are by offset, so a body can be sent again from its start.
class InlinePart {
 public:
  virtual ~InlinePart() = default;
  virtual uint64_t size() const = 0;
  // Writes up to `n` bytes of the part from `offset` into `out` and returns
  // how many; fewer only at the part's end. Throws when its source fails.
  virtual size_t read(uint64_t offset, char* out, size_t n) const = 0;
};

// The parts of one request. Each stands in the request's JSON as its token,
// a string no other text of the request holds; the body sent has the part's
// bytes in place of the token.
class InlineParts {
 public:
  InlineParts();
  // The token to put where the part's text belongs (a JSON string's value).
  std::string add(std::shared_ptr<const InlinePart> part);
  bool empty() const { return parts_.empty(); }
  const std::vector<std::pair<std::string, std::shared_ptr<const InlinePart>>>& parts() const {
    return parts_;
  }

 private:
  std::string nonce_;
  std::vector<std::pair<std::string, std::shared_ptr<const InlinePart>>> parts_;
};

// A serialized JSON body with its tokens' strings put back as their parts.
class StreamedBody {
 public:
  StreamedBody(std::string json, const InlineParts& parts);
  uint64_t size() const { return size_; }
  size_t read(uint64_t offset, char* out, size_t n) const;
  // The whole body in memory (tests and small bodies).
  std::string text() const;

 private:
  struct Piece {
    uint64_t start = 0, size = 0;
    size_t text_at = 0;  // into json_, when part is null
    std::shared_ptr<const InlinePart> part;
  };
  std::string json_;
  std::vector<Piece> pieces_;
  uint64_t size_ = 0;
};

// Standard Base64 with padding of `n` bytes into `out`, which has room for
// base64_size(n) characters.
void base64_encode(const unsigned char* in, size_t n, char* out);
constexpr uint64_t base64_size(uint64_t n) {
  return (n + 2) / 3 * 4;
}

}  // namespace lumitrel
