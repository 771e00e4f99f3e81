/*
 * Recognises a file by its first 12 bytes and then looks for the sign that its format's end is
 * present. JPEG and PNG are judged by their last bytes, WebP by the size in its header, and MP4 by
 * walking its top-level boxes. All access goes through the caller's reader, and a failed read
 * counts as incomplete. Picture and video data are not decoded.
 */
#include "client/media_check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace lumitrel {

namespace {

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
         std::uint32_t{p[3]};
}

std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
         (std::uint32_t{p[3]} << 24);
}

bool jpeg_complete(const ReadAt& read, std::uint64_t size) {
  // Encoders may pad after the end marker with zero bytes; nothing else.
  constexpr std::size_t kTail = 4096;
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(size, kTail));
  std::array<char, kTail> tail{};
  if (!read(size - n, tail.data(), n)) return false;
  std::size_t end = n;
  while (end > 0 && tail[end - 1] == '\0') --end;
  // A tail ending FF D9 00 00 has its two zeros dropped and passes; a tail of nothing but zeros
  // leaves end at 0 and fails.
  return end >= 2 && static_cast<unsigned char>(tail[end - 2]) == 0xFF &&
         static_cast<unsigned char>(tail[end - 1]) == 0xD9;
}

bool png_complete(const ReadAt& read, std::uint64_t size) {
  static constexpr unsigned char kIend[12] = {0,   0,   0,    0,    'I',  'E',
                                              'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  if (size < 8 + sizeof kIend) return false;
  char tail[sizeof kIend];
  return read(size - sizeof kIend, tail, sizeof kIend) &&
         std::memcmp(tail, kIend, sizeof kIend) == 0;
}

bool webp_complete(const unsigned char* head, std::uint64_t size) {
  // The RIFF size leaves out its own first 8 bytes: a field of 92 accepts a file of 100 or 101
  // bytes. Widening to 64 bits first keeps the sum from wrapping.
  const std::uint64_t declared = std::uint64_t{le32(head + 4)} + 8;
  // A chunk of odd length is padded with one byte, which some writers leave out.
  return declared == size || declared + 1 == size;
}

bool mp4_complete(const ReadAt& read, std::uint64_t size) {
  std::uint64_t at = 0;
  int boxes = 0;
  while (at < size) {
    // Every box costs at least one read, so the cap bounds the work on a file made of tiny boxes.
    if (++boxes > 100000) return false;
    unsigned char h[16];
    if (size - at < 8 || !read(at, reinterpret_cast<char*>(h), 8)) return false;
    std::uint64_t box = be32(h);
    if (box == 0) return true;  // the last box runs to the end of the file
    // Size 1 means a 64-bit size follows the type, making the header 16 bytes, so a smaller box is
    // invalid.
    if (box == 1) {
      if (size - at < 16 || !read(at + 8, reinterpret_cast<char*>(h + 8), 8)) return false;
      box = (std::uint64_t{be32(h + 8)} << 32) | be32(h + 12);
      if (box < 16) return false;
    } else if (box < 8) {
      return false;
    }
    // Comparing with what remains, not with at + box, avoids overflow on a huge 64-bit size.
    if (box > size - at) return false;
    at += box;
  }
  return true;
}

}  // namespace

bool media_file_complete(const ReadAt& read, std::uint64_t file_size) {
  unsigned char head[12] = {};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(file_size, sizeof head));
  if (!read(0, reinterpret_cast<char*>(head), n)) return false;
  const std::string_view h(reinterpret_cast<const char*>(head), n);
  if (h.starts_with("\xFF\xD8\xFF")) return jpeg_complete(read, file_size);
  if (h.starts_with("\x89PNG\r\n\x1a\n")) return png_complete(read, file_size);
  // The length test comes first because substr throws when its start lies past the end of a short
  // file.
  if (n == 12 && h.starts_with("RIFF") && h.substr(8, 4) == "WEBP")
    return webp_complete(head, file_size);
  if (n >= 8 && h.substr(4, 4) == "ftyp") return mp4_complete(read, file_size);
  return true;
}

}  // namespace lumitrel
