/*
 * Linux versions built on POSIX calls. GuvenliOku and GuvenliYaz open without following a final
 * symlink and without blocking on a FIFO, then check the opened descriptor with fstat, so the
 * checks and the read or write concern the same file. StdinYankisiz shares file-scope state with a
 * signal handler: the saved terminal settings, a flag telling whether echo is off, and the
 * previous SIGINT and SIGTERM actions; the atomic exchange on that flag lets whichever of the
 * handler or the returned function runs first restore the terminal, and the other skip it.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include "ajan/guvenli_dosya.h"
#include "platform/dosya_linux.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"

namespace yorvel::ajan {

Beklenen<std::string> GuvenliOku(const std::string& yol, std::size_t enFazla) {
  platform::Fd fd(::open(yol.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
  if (!fd) return platform::SistemHatasi("open " + yol, errno);
  struct stat st {};
  // A link count other than 1 refuses a file that also has another name.
  if (::fstat(fd.Al(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    return Hata::Yeni("open " + yol + ": kullanıcının tek adlı düzenli dosyası değil");
  }
  return platform::TumunuOku(fd.Al(), yol, enFazla);
}

Hata GuvenliYaz(const std::string& yol, std::string_view icerik, unsigned mod) {
  // O_CREAT without O_TRUNC keeps existing content until the checks pass; the mode applies only to
  // a newly created file.
  const int fd = ::open(yol.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, static_cast<mode_t>(mod));
  if (fd < 0) return platform::SistemHatasi("open " + std::string(yol), errno);
  struct stat st {};
  Hata h;
  if (::fstat(fd, &st) != 0) {
    h = platform::SistemHatasi("stat " + yol, errno);
  } else if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_nlink != 1) {
    h = Hata::Yeni("open " + yol + ": kullanıcının tek adlı düzenli dosyası değil");
  }
  // Emptied only after the checks, so a refused file is left as it was.
  if (!h && ::ftruncate(fd, 0) != 0) h = platform::SistemHatasi("truncate " + yol, errno);
  if (!h) h = platform::TumunuYaz(fd, yol, icerik);
  // Sets `mod` on an existing file too.
  if (!h && ::fchmod(fd, static_cast<mode_t>(mod)) != 0) h = platform::SistemHatasi("chmod " + yol, errno);
  // Close always runs; its error is reported only when nothing failed earlier.
  if (::close(fd) != 0 && !h) h = platform::SistemHatasi("close " + yol, errno);
  return h;
}

Hata DizinOlustur(const std::string& yol, unsigned mod) {
  if (yol.empty()) return Hata::Yeni("mkdir: boş yol");
  std::string parca;
  size_t i = 0;
  // "/a/b" yields "" (skipped), "/a", then "/a/b", after which i is 5 and the loop ends.
  while (i <= yol.size()) {
    const size_t son = yol.find('/', i);
    parca = yol.substr(0, son == std::string::npos ? yol.size() : son);
    i = son == std::string::npos ? yol.size() + 1 : son + 1;
    if (parca.empty()) continue;
    // EEXIST is also accepted for a non-folder; the final stat catches that case.
    if (::mkdir(parca.c_str(), static_cast<mode_t>(mod)) != 0 && errno != EEXIST) {
      return platform::SistemHatasi("mkdir " + parca, errno);
    }
  }
  struct stat st {};
  if (::stat(yol.c_str(), &st) != 0) return platform::SistemHatasi("mkdir " + yol, errno);
  if (!S_ISDIR(st.st_mode)) return platform::SistemHatasi("mkdir " + yol, ENOTDIR);
  return {};
}

Beklenen<std::string> CalisanDosya() {
  std::vector<char> tampon(4096);
  for (;;) {
    // readlink does not add a terminator; a result that fills the buffer may be cut short, so the
    // buffer doubles and the call repeats.
    const ssize_t n = ::readlink("/proc/self/exe", tampon.data(), tampon.size());
    if (n < 0) return platform::SistemHatasi("readlink /proc/self/exe", errno);
    if (static_cast<size_t>(n) < tampon.size()) return std::string(tampon.data(), static_cast<size_t>(n));
    tampon.resize(tampon.size() * 2);
  }
}

Beklenen<std::size_t> StdinOku(char* tampon, std::size_t n) {
  for (;;) {
    const ssize_t r = ::read(STDIN_FILENO, tampon, n);
    // Zero means end of input; an interrupted read is retried.
    if (r >= 0) return static_cast<std::size_t>(r);
    if (errno != EINTR) return platform::SistemHatasi("read /dev/stdin", errno);
  }
}

namespace {

// The terminal settings to bring back if a signal ends the program while echo is off.
struct termios gYankiOncesi {};
std::atomic<bool> gYankiKapali{false};
struct sigaction gOncekiKesme {};
struct sigaction gOncekiSonlandirma {};

// Runs inside the signal: restores the terminal only if echo is still off, puts back the previous
// actions and raises the signal again.
void yankiGeriGetirSinyal(int sinyal) {
  if (gYankiKapali.exchange(false)) (void)::tcsetattr(STDIN_FILENO, TCSANOW, &gYankiOncesi);
  // The signal's own effect, as if the handler had not been there.
  ::sigaction(SIGINT, &gOncekiKesme, nullptr);
  ::sigaction(SIGTERM, &gOncekiSonlandirma, nullptr);
  ::raise(sinyal);
}

}  // namespace

std::function<void()> StdinYankisiz() {
  struct termios t {};
  // Not a terminal: the returned function does nothing and no handlers are installed.
  if (::isatty(STDIN_FILENO) != 1 || ::tcgetattr(STDIN_FILENO, &t) != 0) return [] {};
  // Saved before the handlers go in, so a handler always has settings to restore.
  gYankiOncesi = t;
  struct sigaction sa {};
  sa.sa_handler = yankiGeriGetirSinyal;
  ::sigemptyset(&sa.sa_mask);
  ::sigaction(SIGINT, &sa, &gOncekiKesme);
  ::sigaction(SIGTERM, &sa, &gOncekiSonlandirma);
  // ECHONL is also cleared, so the Enter is not shown; the returned function prints the line end
  // instead.
  t.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHOE | ECHOK | ECHONL);
  // Set before the change, so a signal arriving during it still restores; cleared again if the
  // change fails.
  gYankiKapali.store(true);
  // TCSAFLUSH also discards input typed but not yet read.
  if (::tcsetattr(STDIN_FILENO, TCSAFLUSH, &t) != 0) gYankiKapali.store(false);
  // The handlers are put back even when echo could not be turned off.
  return [] {
    if (gYankiKapali.exchange(false)) {
      (void)::tcsetattr(STDIN_FILENO, TCSANOW, &gYankiOncesi);
      (void)platform::TumunuYaz(STDOUT_FILENO, "/dev/stdout", "\n");
    }
    ::sigaction(SIGINT, &gOncekiKesme, nullptr);
    ::sigaction(SIGTERM, &gOncekiSonlandirma, nullptr);
  };
}

}  // namespace yorvel::ajan
