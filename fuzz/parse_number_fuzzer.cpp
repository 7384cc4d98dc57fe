// Any text into the number conversion: no crash, no hang, the fault flags
// left alone, a consistent outcome, and the very outcome of the plain Ext80
// sequence the integer paths reproduce. No length limit of its own: the
// corpus holds texts of thousands of digits, which raise libFuzzer's.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <console/parse_number.h>

#include "ext80/arithmetic.h"
#include "text/parse_number_by_ext80.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const int faultsBefore = console::arithmetic::RaisedFaults();
  const console::ParsedNumber parsed = console::ParseNumber(text);
  if (console::arithmetic::RaisedFaults() != faultsBefore) std::abort();
  if (parsed.charactersLeft > text.size()) std::abort();
  if (parsed.ok && !console::IsFinite(parsed.value.Bits())) std::abort();
  if (!parsed.ok && parsed.value != 0) std::abort();
  // What a token must start with: an optional sign, then a digit or a point.
  if (parsed.ok) {
    std::size_t i = (text[0] == '+' || text[0] == '-' || text[0] == ' ') ? 1 : 0;
    if (i >= text.size() || !(text[i] == '.' || (text[i] >= '0' && text[i] <= '9'))) std::abort();
  }
  const console::ParsedNumber general = console::ParseNumberByExt80(text);
  if (console::arithmetic::RaisedFaults() != faultsBefore) std::abort();
  if (general.ok != parsed.ok || general.charactersLeft != parsed.charactersLeft) std::abort();
  if (!(general.value.Bits() == parsed.value.Bits())) std::abort();
  return 0;
}
