// Whether a result file is whole: a transfer cut off without a declared
// length looks complete to the network layer, so the file's own structure
// has the last word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace lumitrel {

// Reads `size` bytes at `offset` into `out`; false when it cannot.
using ReadAt = std::function<bool(std::uint64_t offset, char* out, std::size_t size)>;

// False for a JPEG without its end marker, a PNG without IEND, a WebP whose
// RIFF size differs from the file's, an MP4 whose top-level boxes do not add
// up to the file. Other kinds cannot be judged and pass.
bool media_file_complete(const ReadAt& read, std::uint64_t file_size);

}  // namespace lumitrel
