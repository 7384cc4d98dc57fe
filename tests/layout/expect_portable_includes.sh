#!/bin/sh
# Usage: expect_portable_includes.sh LAYER-DIRECTORY
# Passes when every source of the layer above the platform seam includes
# only the C++ standard library and the layer's own headers (its public
# ones as <console/NAME.h>, its private ones in quotes); the platforms'
# own files (*_platform.*, *_platform_*.*) are the only ones that may
# reach a system's API.
standard='algorithm any array atomic barrier bit bitset cassert ccomplex cctype cerrno cfenv cfloat
charconv chrono cinttypes ciso646 climits clocale cmath codecvt compare complex concepts
condition_variable coroutine csetjmp csignal cstdarg cstdbool cstddef cstdint cstdio cstdlib
cstring ctgmath ctime cuchar cwchar cwctype deque exception execution expected filesystem format
forward_list fstream functional future initializer_list iomanip ios iosfwd iostream istream
iterator latch limits list locale map memory memory_resource mutex new numbers numeric optional
ostream queue random ranges ratio regex scoped_allocator semaphore set shared_mutex source_location
span sstream stack stdexcept stop_token streambuf string string_view syncstream system_error
thread tuple type_traits typeindex typeinfo unordered_map unordered_set utility valarray variant
vector version'
# The names on one line between blanks, so that each is matched whole.
standard=" $(echo $standard) "
status=0
for file in $(find "$1" -name '*.h' -o -name '*.cpp' | sort); do
  case "$(basename "$file")" in
    *_platform.* | *_platform_*) continue ;;
  esac
  for header in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file"); do
    case "$standard" in
      *" $header "*) continue ;;
    esac
    case "$header" in
      console/*.h)
        # A public header, written or made at configure time from NAME.h.in.
        [ -f "$1/include/$header" ] || [ -f "$1/${header#console/}.in" ] ||
          { echo "$file includes <$header>, which the layer does not have"; status=1; } ;;
      *) echo "$file includes <$header>, which is not the C++ standard library"; status=1 ;;
    esac
  done
done
exit $status
