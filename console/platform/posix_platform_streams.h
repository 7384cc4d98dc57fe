// Writing to a POSIX descriptor, for the POSIX side and for the web build,
// whose C library gives the command line the same descriptors.
#pragma once

#include <cstddef>

namespace console::platform {

// Writes all bytes, again after an interrupted write; 0, or the errno of the
// write that failed.
int WriteAllToDescriptor(int fd, const char* bytes, std::size_t count);

}  // namespace console::platform
