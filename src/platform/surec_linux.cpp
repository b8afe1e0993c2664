// Child processes on Linux: posix_spawnp with an argument vector, standard error (unless it joins
// the output) and every other descriptor closed off, the child in a process group of its own so that ending it ends whatever
// it started. Waiting polls the child's output, a wake-up pipe of the context and a pidfd.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/fd_linux.h"
#include "platform/hata_linux.h"
#include "platform/surec.h"

extern char** environ;

namespace yorvel::platform {
namespace {

using namespace std::chrono_literals;

// The context's end written into a pipe, so that poll wakes for it. Shared with the callback so
// the pipe outlives a call that is still running when the waiting ends.
struct Uyandirici {
  Fd oku, yaz;
};

bool ortamdanSilinir(std::string_view ad, const SurecIstegi& istek) {
  for (const auto& s : istek.ortamSil)
    if (ad == s) return true;
  for (const auto& o : istek.ortamOnekSil)
    if (ad.substr(0, o.size()) == o) return true;
  for (const auto& [a, d] : istek.ortamAyarla)
    if (ad == a) return true;
  return false;
}

std::vector<std::string> ortamKur(const SurecIstegi& istek) {
  std::vector<std::string> ortam;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    std::string_view satir(*e);
    auto esit = satir.find('=');
    if (esit == std::string_view::npos || ortamdanSilinir(satir.substr(0, esit), istek)) continue;
    ortam.emplace_back(satir);
  }
  for (const auto& [a, d] : istek.ortamAyarla) ortam.push_back(a + "=" + d);
  return ortam;
}

std::vector<char*> isaretciler(std::vector<std::string>& metinler) {
  std::vector<char*> v;
  v.reserve(metinler.size() + 1);
  for (auto& m : metinler) v.push_back(m.data());
  v.push_back(nullptr);
  return v;
}

class LinuxSurec final : public Surec {
 public:
  LinuxSurec(pid_t pid, Fd girdi, Fd cikti, bool ciktiSonu)
      : pid_(pid), girdi_(std::move(girdi)), cikti_(std::move(cikti)), ciktiSonu_(ciktiSonu) {}
  ~LinuxSurec() override {
    auto [bitmis, iptal] = Baglam::Iptalli(Baglam::Arka());
    iptal();
    (void)Bekle(bitmis);
  }

  SurecSonucu Bekle(const BaglamPtr& baglam) override;
  Hata Yaz(std::string_view veri) override;

 private:
  bool bittiMi(int bayrak);  // reaps the child when it has ended
  void oldur();
  void ciktiOku();

  pid_t pid_;
  Fd girdi_, cikti_;
  const bool ciktiSonu_;
  // Bekle runs on one thread at a time (the dialog's own, or the window's watcher, then the
  // destructor after it); Yaz touches only the input descriptor.
  bool toplandi_ = false;
  SurecSonucu sonuc_;
};

bool LinuxSurec::bittiMi(int bayrak) {
  int durum = 0;
  pid_t r;
  do {
    r = ::waitpid(pid_, &durum, bayrak);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  toplandi_ = true;
  if (r < 0) {
    sonuc_.hata = SistemHatasi("süreç beklenemedi", errno);
  } else if (WIFEXITED(durum)) {
    sonuc_.cikisKodu = WEXITSTATUS(durum);
  } else if (WIFSIGNALED(durum)) {
    sonuc_.sinyal = WTERMSIG(durum);
  }
  return true;
}

void LinuxSurec::ciktiOku() {
  char tampon[4096];
  while (cikti_.Al() >= 0) {
    ssize_t n = ::read(cikti_.Al(), tampon, sizeof tampon);
    if (n > 0) {
      if (ciktiSonu_) {
        sonuc_.cikti.append(tampon, static_cast<std::size_t>(n));
        if (sonuc_.cikti.size() > kEnCokCikti) sonuc_.cikti.erase(0, sonuc_.cikti.size() - kEnCokCikti);
      } else {
        auto yer = kEnCokCikti - sonuc_.cikti.size();
        sonuc_.cikti.append(tampon, std::min<std::size_t>(yer, static_cast<std::size_t>(n)));
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;
    cikti_.Sifirla();  // end of output or an error: nothing more to read
  }
}

void LinuxSurec::oldur() {
  ::kill(-pid_, SIGTERM);
  auto son = std::chrono::steady_clock::now() + 2s;
  while (!bittiMi(WNOHANG)) {
    if (std::chrono::steady_clock::now() >= son) {
      ::kill(-pid_, SIGKILL);
      bittiMi(0);
      break;
    }
    std::this_thread::sleep_for(10ms);
  }
  ::kill(-pid_, SIGKILL);  // anything the child left behind in its group
}

SurecSonucu LinuxSurec::Bekle(const BaglamPtr& baglam) {
  if (toplandi_) return sonuc_;

  auto uyandirici = std::make_shared<Uyandirici>();
  int borular[2];
  if (::pipe2(borular, O_CLOEXEC | O_NONBLOCK) == 0) {
    uyandirici->oku = Fd(borular[0]);
    uyandirici->yaz = Fd(borular[1]);
  }
  auto abonelik = baglam->BitinceCagir([uyandirici] {
    if (uyandirici->yaz.Al() >= 0) (void)!::write(uyandirici->yaz.Al(), "x", 1);
  });
  Fd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0)));

  while (true) {
    ciktiOku();
    if (bittiMi(WNOHANG)) break;
    if (baglam->Bitti()) {
      sonuc_.baglamBitti = true;
      oldur();
      break;
    }
    pollfd fds[3];
    nfds_t n = 0;
    if (cikti_.Al() >= 0) fds[n++] = {cikti_.Al(), POLLIN, 0};
    if (uyandirici->oku.Al() >= 0) fds[n++] = {uyandirici->oku.Al(), POLLIN, 0};
    if (pidfd.Al() >= 0) fds[n++] = {pidfd.Al(), POLLIN, 0};
    // Without a pidfd or a wake-up pipe the end of the child or context is noticed by polling.
    int sure = (pidfd.Al() >= 0 && uyandirici->oku.Al() >= 0) ? -1 : 50;
    ::poll(fds, n, sure);
  }
  ciktiOku();
  cikti_.Sifirla();
  return sonuc_;
}

Hata LinuxSurec::Yaz(std::string_view veri) {
  if (girdi_.Al() < 0) return Hata::Yeni("sürecin girdisi yok");
  if (veri.size() > PIPE_BUF) return Hata::Yeni("sürece yazılacak satır çok uzun");
  // A child that stopped reading must not end this process with SIGPIPE: block it on this thread
  // and take back a SIGPIPE that the write raised.
  sigset_t boru, eski;
  sigemptyset(&boru);
  sigaddset(&boru, SIGPIPE);
  sigset_t bekleyen;
  sigpending(&bekleyen);
  bool zatenBekliyordu = sigismember(&bekleyen, SIGPIPE) == 1;
  pthread_sigmask(SIG_BLOCK, &boru, &eski);
  ssize_t n;
  do {
    n = ::write(girdi_.Al(), veri.data(), veri.size());
  } while (n < 0 && errno == EINTR);
  int no = errno;
  if (n < 0 && no == EPIPE && !zatenBekliyordu) {
    timespec sifir{0, 0};
    while (sigtimedwait(&boru, nullptr, &sifir) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &eski, nullptr);
  if (n < 0) return SistemHatasi("sürece yazılamadı", no);
  return {};
}

class LinuxCalistirici final : public SurecCalistirici {
 public:
  Beklenen<std::unique_ptr<Surec>> Baslat(const SurecIstegi& istek) override;
  bool ProgramVar(std::string_view ad) override;
  std::string Ortam(std::string_view ad) override {
    const char* d = ::getenv(std::string(ad).c_str());
    return d != nullptr ? d : "";
  }
};

Beklenen<std::unique_ptr<Surec>> LinuxCalistirici::Baslat(const SurecIstegi& istek) {
  if (istek.argumanlar.empty()) return Hata::Yeni("başlatılacak program yok");
  for (const auto& a : istek.argumanlar)
    if (a.find('\0') != std::string::npos) return Hata::Yeni("argüman NUL karakteri içeriyor");

  int girdi[2] = {-1, -1}, cikti[2] = {-1, -1};
  if (istek.girdiYaz && ::pipe2(girdi, O_CLOEXEC) != 0) return SistemHatasi("boru açılamadı", errno);
  Fd girdiOku(girdi[0]), girdiYaz(girdi[1]);
  if (istek.ciktiOku && ::pipe2(cikti, O_CLOEXEC) != 0) return SistemHatasi("boru açılamadı", errno);
  Fd ciktiOku(cikti[0]), ciktiYaz(cikti[1]);

  posix_spawn_file_actions_t islemler;
  posix_spawn_file_actions_init(&islemler);
  if (istek.girdiYaz)
    posix_spawn_file_actions_adddup2(&islemler, girdiOku.Al(), 0);
  else
    posix_spawn_file_actions_addopen(&islemler, 0, "/dev/null", O_RDONLY, 0);
  if (istek.ciktiOku)
    posix_spawn_file_actions_adddup2(&islemler, ciktiYaz.Al(), 1);
  else
    posix_spawn_file_actions_addopen(&islemler, 1, "/dev/null", O_WRONLY, 0);
  if (istek.ciktiOku && istek.hataCiktisiDa)
    posix_spawn_file_actions_adddup2(&islemler, ciktiYaz.Al(), 2);
  else
    posix_spawn_file_actions_addopen(&islemler, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclosefrom_np(&islemler, 3);

  posix_spawnattr_t ozellik;
  posix_spawnattr_init(&ozellik);
  sigset_t bos, varsayilan;
  sigemptyset(&bos);
  sigemptyset(&varsayilan);
  for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2, SIGALRM})
    sigaddset(&varsayilan, s);
  posix_spawnattr_setsigmask(&ozellik, &bos);
  posix_spawnattr_setsigdefault(&ozellik, &varsayilan);
  posix_spawnattr_setpgroup(&ozellik, 0);
  posix_spawnattr_setflags(&ozellik, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                         POSIX_SPAWN_SETSIGDEF);

  auto argumanlar = istek.argumanlar;
  auto ortam = ortamKur(istek);
  auto argv = isaretciler(argumanlar);
  auto envp = isaretciler(ortam);
  pid_t pid = -1;
  int r = ::posix_spawnp(&pid, argv[0], &islemler, &ozellik, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&islemler);
  posix_spawnattr_destroy(&ozellik);
  if (r != 0) return SistemHatasi(istek.argumanlar[0] + " başlatılamadı", r);

  if (istek.girdiYaz) ::fcntl(girdiYaz.Al(), F_SETFL, O_NONBLOCK);
  if (istek.ciktiOku) ::fcntl(ciktiOku.Al(), F_SETFL, O_NONBLOCK);
  // The process object owns them from here.
  auto surec = std::make_unique<LinuxSurec>(pid, std::move(girdiYaz), std::move(ciktiOku), istek.ciktiSonu);
  return std::unique_ptr<Surec>(std::move(surec));
}

bool LinuxCalistirici::ProgramVar(std::string_view ad) {
  if (ad.empty()) return false;
  auto calistirilabilir = [](const std::string& yol) { return ::access(yol.c_str(), X_OK) == 0; };
  if (ad.find('/') != std::string_view::npos) return calistirilabilir(std::string(ad));
  std::string yol = Ortam("PATH");
  std::string_view kalan = yol;
  while (true) {
    auto iki = kalan.find(':');
    auto dizin = kalan.substr(0, iki);
    std::string aday = (dizin.empty() ? std::string(".") : std::string(dizin)) + "/" + std::string(ad);
    if (calistirilabilir(aday)) return true;
    if (iki == std::string_view::npos) return false;
    kalan.remove_prefix(iki + 1);
  }
}

}  // namespace

std::shared_ptr<SurecCalistirici> YerelSurecCalistirici() {
  return std::make_shared<LinuxCalistirici>();
}

}  // namespace yorvel::platform
