/*
 * Sends a whole text to standard output or error with POSIX write under one process-wide lock,
 * looping over short writes and retrying on EINTR, so lines never interleave.
 */
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "temel/cikti.h"

namespace yorvel {

bool AkisaYaz(Akis akis, std::string_view metin) {
  static std::mutex kilit;
  std::lock_guard<std::mutex> k(kilit);
  const int fd = akis == Akis::Cikti ? STDOUT_FILENO : STDERR_FILENO;
  while (!metin.empty()) {
    ssize_t n = ::write(fd, metin.data(), metin.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    metin.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace yorvel
