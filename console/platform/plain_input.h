// Private to the sides of the platform seam: standard input, when it is no
// terminal, read a block at a time, and the bytes of the block last read
// that the run has not taken yet.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace console::platform {

// Plain input is read in blocks of a pipe's usual capacity; what the run did
// not take of a seekable input goes back to it at the end.
inline constexpr std::size_t kPlainInputBlock = 64 * 1024;

class PlainInputBlock {
 public:
  // Where the side reads the next block, kPlainInputBlock bytes; Filled then
  // says how many came.
  char* Space() { return bytes_; }
  void Filled(std::size_t count) {
    position_ = 0;
    end_ = count;
  }

  bool UsedUp() const { return position_ == end_; }
  unsigned char TakeByte() { return static_cast<unsigned char>(bytes_[position_++]); }
  std::string_view Ahead() const { return {bytes_ + position_, end_ - position_}; }
  void Take(std::size_t count) { position_ += std::min(count, end_ - position_); }

  // The bytes not taken are forgotten (a seekable input gets them back from
  // its side first); the block itself is left untouched.
  std::size_t Unread() const { return end_ - position_; }
  void Forget() { position_ = end_ = 0; }

 private:
  char bytes_[kPlainInputBlock] = {};
  std::size_t position_ = 0;
  std::size_t end_ = 0;
};

// The one block of the run, kept with the state the sides share (platform.cpp).
PlainInputBlock& PlainInput();

}  // namespace console::platform
