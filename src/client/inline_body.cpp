#include "client/inline_body.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cstring>

namespace lumitrel {

InlineParts::InlineParts() {
  // 128 random bits: neither a prompt nor a link can hold the token by chance.
  static const char* hex = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) nonce_ += hex[QRandomGenerator::system()->bounded(16)];
}

std::string InlineParts::add(std::shared_ptr<const InlinePart> part) {
  std::string token = "lumitrel-inline-" + nonce_ + "-" + std::to_string(parts_.size());
  parts_.emplace_back(token, std::move(part));
  return token;
}

StreamedBody::StreamedBody(std::string json, const InlineParts& parts) : json_(std::move(json)) {
  struct Hit {
    size_t at, length;
    std::shared_ptr<const InlinePart> part;
  };
  std::vector<Hit> hits;
  for (const auto& [token, part] : parts.parts()) {
    // The token is a JSON string's whole value: its quotes stay, it goes.
    const std::string quoted = '"' + token + '"';
    for (size_t at = json_.find(quoted); at != std::string::npos;
         at = json_.find(quoted, at + quoted.size()))
      hits.push_back({at + 1, token.size(), part});
  }
  std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.at < b.at; });
  size_t text_at = 0;
  auto add_text = [&](size_t end) {
    if (end > text_at) {
      pieces_.push_back({size_, end - text_at, text_at, nullptr});
      size_ += end - text_at;
    }
  };
  for (const Hit& hit : hits) {
    add_text(hit.at);
    pieces_.push_back({size_, hit.part->size(), 0, hit.part});
    size_ += hit.part->size();
    text_at = hit.at + hit.length;
  }
  add_text(json_.size());
}

size_t StreamedBody::read(uint64_t offset, char* out, size_t n) const {
  size_t done = 0;
  auto it = std::upper_bound(pieces_.begin(), pieces_.end(), offset,
                             [](uint64_t off, const Piece& p) { return off < p.start; });
  if (it != pieces_.begin()) --it;
  for (; it != pieces_.end() && done < n; ++it) {
    const uint64_t at = offset + done;
    if (at < it->start || at >= it->start + it->size) continue;
    const uint64_t within = at - it->start;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(n - done, it->size - within));
    if (it->part) {
      const size_t got = it->part->read(within, out + done, want);
      done += got;
      if (got < want) break;
    } else {
      std::memcpy(out + done, json_.data() + it->text_at + within, want);
      done += want;
    }
  }
  return done;
}

std::string StreamedBody::text() const {
  std::string out(static_cast<size_t>(size_), '\0');
  out.resize(read(0, out.data(), out.size()));
  return out;
}

void base64_encode(const unsigned char* in, size_t n, char* out) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (uint32_t{in[i + 1]} << 8) | in[i + 2];
    *out++ = abc[v >> 18];
    *out++ = abc[(v >> 12) & 63];
    *out++ = abc[(v >> 6) & 63];
    *out++ = abc[v & 63];
  }
  if (i < n) {
    const uint32_t v = (uint32_t{in[i]} << 16) | (i + 1 < n ? uint32_t{in[i + 1]} << 8 : 0);
    *out++ = abc[v >> 18];
    *out++ = abc[(v >> 12) & 63];
    *out++ = i + 1 < n ? abc[(v >> 6) & 63] : '=';
    *out++ = '=';
  }
}

}  // namespace lumitrel
