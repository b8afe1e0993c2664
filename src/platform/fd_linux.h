// The owner of a file descriptor: move-only, closes it once on every path out of its scope.
#pragma once

#include <unistd.h>

#include <utility>

namespace yorvel::platform {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(std::exchange(o.fd_, -1)) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      Sifirla();
      fd_ = std::exchange(o.fd_, -1);
    }
    return *this;
  }
  ~Fd() { Sifirla(); }

  int Al() const { return fd_; }
  int Birak() { return std::exchange(fd_, -1); }
  void Sifirla() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace yorvel::platform
