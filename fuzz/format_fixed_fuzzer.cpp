// Any 80-bit pattern and decimal count into the fixed-point text: infinities,
// NaNs, denormals and the encodings that are no valid number included.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <console/format_fixed.h>

#include "ext80/x87.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 12) return 0;
  console::Ext80 value = 0;
  std::memcpy(&value, data, 10);
  std::int16_t decimals;
  std::memcpy(&decimals, data + 10, 2);
  const int faultsBefore = console::x87::RaisedFaults();
  const console::FixedText text = console::FormatFixed(value, decimals);
  if (console::x87::RaisedFaults() != faultsBefore) std::abort();
  if (text.length == 0 || text.length > console::kFixedTextCapacity) std::abort();
  for (const char c : text.View()) {
    const bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ' ' || c == '+' ||
                         c == 'E' || c == 'I' || c == 'N' || c == 'F' || c == 'A';
    if (!allowed) std::abort();
  }
  return 0;
}
