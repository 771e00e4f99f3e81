// Small results that are whole files of their kind, as the service sends
// them: a download is checked for its end before it gets its final name.
#pragma once

#include <string>

namespace lumitrel::test {

// A 1×1 PNG.
inline const std::string kPngBytes(
    "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52"
    "\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00\x90\x77\x53"
    "\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf\xc0\x00"
    "\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e"
    "\x44\xae\x42\x60\x82",
    69);
// An MP4's top-level boxes: "ftyp" and an "mdat" holding the rest.
inline const std::string kMp4(
    "\0\0\0\x18"
    "ftypmp42\0\0\0\0mp42isom"
    "\0\0\0\x13"
    "mdat"
    "video-bytes",
    43);

// kPngBytes with `tag` before its end: whole, and told apart by its bytes.
inline std::string tagged_png(const std::string& tag) {
  return kPngBytes.substr(0, kPngBytes.size() - 12) + tag + kPngBytes.substr(kPngBytes.size() - 12);
}

}  // namespace lumitrel::test
