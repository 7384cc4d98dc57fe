// Private to the platform seam (platform.cpp): console output collected so
// that a statement's text, or a plain stream's echo of a whole block, goes
// out in one write.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "platform/plain_input.h"

namespace console::platform {

// Two blocks' echo and a statement's text fit.
inline constexpr std::size_t kOutputCapacity = 2 * kPlainInputBlock + 4096;

class OutputCollector {
 public:
  // Adds the bytes; whenever the collector is full, `write` takes what it holds.
  template <typename Write>
  void Add(const char* bytes, std::size_t count, Write write) {
    while (count > 0) {
      if (length_ == kOutputCapacity) Flush(write);
      const std::size_t part = std::min(count, kOutputCapacity - length_);
      std::memcpy(bytes_ + length_, bytes, part);
      length_ += part;
      bytes += part;
      count -= part;
    }
  }

  // Hands everything collected to `write`, emptied first: a write that ends
  // the run (a hang-up) never leaves anything to be written twice.
  template <typename Write>
  void Flush(Write write) {
    if (length_ == 0) return;
    const std::size_t count = length_;
    length_ = 0;
    write(bytes_, count);
  }

  void Clear() { length_ = 0; }

 private:
  char bytes_[kOutputCapacity] = {};
  std::size_t length_ = 0;
};

}  // namespace console::platform
