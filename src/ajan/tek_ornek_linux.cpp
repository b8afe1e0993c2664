// The lock is an exclusive flock on a file of the user's own runtime (or cache) folder; the wake-up channel is a
// FIFO beside it, which the first instance keeps open for reading (and, so that it never sees an
// end of input, for writing too). A later start opens the FIFO without blocking (which fails when
// no instance reads it) and writes one byte; the listener drains whatever has arrived, so several
// signals between two polls make one wake-up.
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "ajan/guvenli_dosya.h"
#include "ajan/tek_ornek.h"
#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "platform/ortam.h"

namespace yorvel::ajan {

namespace {

constexpr const char* kKilitAdi = "VelnorYorvel.kilit";
constexpr const char* kUyandirmaAdi = "VelnorYorvelGoster";

// Whether `dizin` is a real folder (not a link) of this user that no one else can enter.
Hata kendiDiziniMi(const std::string& dizin) {
  struct stat st {};
  if (::lstat(dizin.c_str(), &st) != 0) return platform::SistemHatasi("stat " + dizin, errno);
  if (!S_ISDIR(st.st_mode)) return Hata::Yeni(dizin + ": dizin değil");
  if (st.st_uid != ::geteuid()) return Hata::Yeni(dizin + ": başka bir kullanıcıya ait");
  if ((st.st_mode & 0077) != 0) return Hata::Yeni(dizin + ": başkalarına açık");
  return {};
}

// A folder of this user only: $XDG_RUNTIME_DIR when it is the user's own and 0700 (a shared one
// would let others take or fake the lock), else "VelnorYorvel" in the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache). Never a name in a shared folder such as /tmp, which another
// user could take first.
Beklenen<std::string> oturumDizini() {
  const std::string xdg = platform::OrtamDegeri("XDG_RUNTIME_DIR").value_or("");
  if (!xdg.empty() && xdg[0] == '/' && !kendiDiziniMi(xdg)) return xdg;
  std::string onbellek = platform::OrtamDegeri("XDG_CACHE_HOME").value_or("");
  if (onbellek.empty() || onbellek[0] != '/') {
    const std::string ev = platform::OrtamDegeri("HOME").value_or("");
    if (ev.empty() || ev[0] != '/') return Hata::Yeni("XDG_RUNTIME_DIR, XDG_CACHE_HOME ve HOME kullanılamıyor");
    onbellek = ev + "/.cache";
  }
  const std::string dizin = onbellek + "/VelnorYorvel";
  if (Hata h = DizinOlustur(dizin, 0700)) return h;
  if (Hata h = kendiDiziniMi(dizin)) return h;
  return dizin;
}

// The wake-up channel of the first instance, kept for the listener and the release function.
struct Kanal {
  platform::Fd okuma;
  platform::Fd yazma;
  std::atomic<bool> dur{false};
};

struct Surec {
  std::mutex kilit;
  std::shared_ptr<Kanal> kanal;
  std::thread dinleyici;
};

// Lives until the process ends; never destroyed, so a listener still running at exit is harmless.
Surec& surec() {
  static Surec* s = new Surec;
  return *s;
}

std::shared_ptr<Kanal> uyandirmaKanaliKur(const std::string& dizin) {
  const std::string yol = dizin + "/" + kUyandirmaAdi;
  struct stat st {};
  if (::lstat(yol.c_str(), &st) == 0 && (!S_ISFIFO(st.st_mode) || st.st_uid != ::getuid())) {
    ::unlink(yol.c_str());
  }
  if (::mkfifo(yol.c_str(), 0600) != 0 && errno != EEXIST) return nullptr;
  auto kanal = std::make_shared<Kanal>();
  kanal->okuma = platform::Fd(::open(yol.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!kanal->okuma) return nullptr;
  if (::fstat(kanal->okuma.Al(), &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::getuid()) return nullptr;
  kanal->yazma = platform::Fd(::open(yol.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW));
  if (!kanal->yazma) return nullptr;
  return kanal;
}

void dinle(const BaglamPtr& baglam, const std::shared_ptr<Kanal>& kanal, const std::function<void()>& eylem) {
  while (!baglam->Bitti() && !kanal->dur.load()) {
    pollfd p{kanal->okuma.Al(), POLLIN, 0};
    const int r = ::poll(&p, 1, 500);
    if (r < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (r == 0) continue;
    if ((p.revents & POLLIN) == 0) return;
    char tampon[256];
    bool geldi = false;
    for (;;) {
      const ssize_t n = ::read(kanal->okuma.Al(), tampon, sizeof tampon);
      if (n > 0) {
        geldi = true;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      break;
    }
    if (geldi && !baglam->Bitti() && eylem) eylem();
  }
}

}  // namespace

TekOrnekKilidi tekOrnekKilitle() {
  TekOrnekKilidi sonuc;
  auto dizin = oturumDizini();
  if (!dizin) {
    sonuc.hata = Hata::Sar("tek örnek kilidi oluşturulamadı: ", dizin.hata());
    return sonuc;
  }
  const std::string yol = *dizin + "/" + kKilitAdi;
  const int fd = ::open(yol.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    sonuc.hata = Hata::Sar("tek örnek kilidi oluşturulamadı: ", platform::SistemHatasi("open " + yol, errno));
    return sonuc;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int no = errno;
    ::close(fd);
    if (no == EWOULDBLOCK) {
      sonuc.baskaOrnekVar = true;
    } else {
      sonuc.hata = Hata::Sar("tek örnek kilidi oluşturulamadı: ", platform::SistemHatasi("flock " + yol, no));
    }
    return sonuc;
  }
  {
    Surec& s = surec();
    std::lock_guard<std::mutex> k(s.kilit);
    s.kanal = uyandirmaKanaliKur(*dizin);
  }
  sonuc.birak = [fd] {
    Surec& s = surec();
    std::shared_ptr<Kanal> kanal;
    std::thread dinleyici;
    {
      std::lock_guard<std::mutex> k(s.kilit);
      kanal = std::move(s.kanal);
      dinleyici = std::move(s.dinleyici);
    }
    if (kanal) kanal->dur.store(true);
    if (dinleyici.joinable()) dinleyici.join();
    kanal.reset();
    ::close(fd);  // closing the descriptor releases the lock
  };
  return sonuc;
}

void tekOrnekDinle(const BaglamPtr& baglam, std::function<void()> eylem) {
  Surec& s = surec();
  std::lock_guard<std::mutex> k(s.kilit);
  if (!s.kanal || s.dinleyici.joinable()) return;
  s.dinleyici = std::thread([baglam, kanal = s.kanal, eylem = std::move(eylem)] { dinle(baglam, kanal, eylem); });
}

Hata tekOrnekUyandir() {
  auto dizin = oturumDizini();
  if (!dizin) return Hata::Sar("uyandırma adı çözümlenemedi: ", dizin.hata());
  const std::string yol = *dizin + "/" + kUyandirmaAdi;
  const int fd = ::open(yol.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Hata::Sar("çalışan örneğe ulaşılamadı: ", platform::SistemHatasi("open " + yol, errno));
  struct stat st {};
  Hata hata;
  if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode)) {
    hata = Hata::Yeni("çalışan örneğe ulaşılamadı: " + yol + " bir uyandırma kanalı değil");
  } else {
    const char bir = '1';
    // A full channel already holds a wake-up: that counts as delivered.
    if (::write(fd, &bir, 1) != 1 && errno != EAGAIN) hata = platform::SistemHatasi("write " + yol, errno);
  }
  ::close(fd);
  return hata;
}

}  // namespace yorvel::ajan
