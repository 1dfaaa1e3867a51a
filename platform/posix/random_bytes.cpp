#include "platform/random_bytes.h"

#include <fcntl.h>
#include <unistd.h>
#if defined(__linux__) || defined(__EMSCRIPTEN__)
#include <sys/random.h>
#endif

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace korva {

void RandomBytes(void* buffer, size_t size) {
  auto* out = static_cast<uint8_t*>(buffer);
#if defined(__linux__)
  while (size > 0) {
    ssize_t got = ::getrandom(out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // a kernel without getrandom: the device below
    out += got;
    size -= static_cast<size_t>(got);
  }
  if (size == 0) return;
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  while (fd >= 0 && size > 0) {
    ssize_t got = ::read(fd, out, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    out += got;
    size -= static_cast<size_t>(got);
  }
  if (fd >= 0) ::close(fd);
  // Without any source of randomness no name may be made that others could guess.
  if (size > 0) std::abort();
#elif defined(__EMSCRIPTEN__)
  // The page to try Korva names no files, but builds this layer: the browser's randomness,
  // at most 256 bytes a call.
  while (size > 0) {
    size_t count = size < 256 ? size : 256;
    if (::getentropy(out, count) != 0) std::abort();
    out += count;
    size -= count;
  }
#else
  ::arc4random_buf(out, size);
#endif
}

}  // namespace korva
