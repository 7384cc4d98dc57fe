/*
 * Loops over partial writes until a descriptor has taken the whole buffer, and reduces the result
 * to true or false for the standard streams.
 */
#include "platform/posix_platform_streams.h"

#include <unistd.h>

#include <cerrno>

#include "platform/platform.h"

namespace console::platform {

int WriteAllToDescriptor(int fd, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return EIO;  // a descriptor that takes nothing would loop forever
    // After 4 of 10 bytes are taken, the next write starts at the fifth with 6 left.
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return 0;
}

bool WriteStandardStream(StandardStream stream, const char* bytes, std::size_t count) {
  const int fd = stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO;
  // The errno is dropped here; a zero count succeeds without any write.
  return WriteAllToDescriptor(fd, bytes, count) == 0;
}

}  // namespace console::platform
