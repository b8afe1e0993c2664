/*
 * Starts a program with posix_spawn and talks to it through pipes. The constructor builds the
 * environment and argv arrays, ties stdin to a pipe or /dev/null and stdout/stderr to pipes, then
 * starts the oku thread. oku appends both streams to cikti_/hata_ under kilit_ and wakes waiters
 * on degisti_. The Bekle* methods wait on that condition for a predicate over one stream. Bitir
 * reaps the child with a deadline, then waits for the reader to see both streams end. A byte
 * written to durdurFd_ stops the reader without waiting for the output pipes to close.
 */
#include "ortak/cocuk_surec_linux.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

// POSIX does not require any header to declare environ, so it is declared here.
extern char** environ;

namespace yorvel::test {

using namespace std::chrono_literals;

// Keeps each inherited "AD=deger" entry whose name has no change, then appends every change that
// has a value. A nullopt therefore only drops the name. Example: {PATH:"/x", HOME:nullopt} removes
// both inherited entries and adds "PATH=/x".
std::vector<std::string> OrtamKur(const OrtamDegisikligi& d) {
  std::vector<std::string> sonuc;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string s(*e);
    if (d.count(s.substr(0, s.find('='))) == 0) sonuc.push_back(s);
  }
  for (const auto& [ad, deger] : d) {
    if (deger) sonuc.push_back(ad + "=" + *deger);
  }
  return sonuc;
}

Cocuk::Cocuk(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam, std::optional<std::string> girdi,
             bool girdiAcik) {
  // satirlar and argKopya must live until posix_spawn returns, because envp and argv point into
  // their buffers.
  std::vector<std::string> satirlar = OrtamKur(ortam);
  std::vector<char*> envp;
  for (auto& s : satirlar) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argKopya = arg;
  std::vector<char*> argv;
  for (auto& a : argKopya) argv.push_back(a.data());
  argv.push_back(nullptr);

  // giris stays {-1,-1} when there is no input, so the closes below and girdiFd_ skip it.
  int giris[2] = {-1, -1}, cikti[2], hata[2];
  // O_CLOEXEC keeps every pipe end out of the child; only the copies the file actions place on fds
  // 0, 1 and 2 survive the exec.
  if ((girdi && ::pipe2(giris, O_CLOEXEC) != 0) || ::pipe2(cikti, O_CLOEXEC) != 0 || ::pipe2(hata, O_CLOEXEC) != 0 ||
      ::pipe2(durdurFd_, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t eylem;
  posix_spawn_file_actions_init(&eylem);
  if (girdi) {
    posix_spawn_file_actions_adddup2(&eylem, giris[0], 0);
  } else {
    posix_spawn_file_actions_addopen(&eylem, 0, "/dev/null", O_RDONLY, 0);
  }
  posix_spawn_file_actions_adddup2(&eylem, cikti[1], 1);
  posix_spawn_file_actions_adddup2(&eylem, hata[1], 2);
  // The child starts with default signal dispositions and an empty mask, whatever the test has.
  posix_spawnattr_t nitelik;
  posix_spawnattr_init(&nitelik);
  sigset_t bos, hepsi;
  sigemptyset(&bos);
  sigfillset(&hepsi);
  posix_spawnattr_setsigmask(&nitelik, &bos);
  posix_spawnattr_setsigdefault(&nitelik, &hepsi);
  posix_spawnattr_setflags(&nitelik, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // posix_spawn does not search PATH, so argv[0] must be a usable path. It returns the error
  // number instead of setting errno, hence strerror(r) below.
  const int r = posix_spawn(&pid_, argv[0], &eylem, &nitelik, argv.data(), envp.data());
  posix_spawnattr_destroy(&nitelik);
  posix_spawn_file_actions_destroy(&eylem);
  // The parent closes the child's ends; while it still held the write ends, the reader would never
  // see end of file.
  for (int fd : {giris[0], cikti[1], hata[1]}) {
    if (fd >= 0) ::close(fd);
  }
  girdiFd_ = giris[1];
  ciktiFd_ = cikti[0];
  hataFd_ = hata[0];
  if (r != 0) {
    pid_ = -1;
    throw std::runtime_error(std::string("posix_spawn ") + argv[0] + ": " + std::strerror(r));
  }
  // The reader starts before the input is written, so a child that fills its output pipe while
  // stdin is still being fed cannot stall both sides.
  okuyucu_ = std::thread([this] { oku(); });
  if (girdi) {
    ::signal(SIGPIPE, SIG_IGN);  // a child that ends before reading it all must not end the test
    const char* p = girdi->data();
    size_t kalan = girdi->size();
    // Writes until all is sent or a write fails, for example with EPIPE once the child has closed
    // its stdin; the rest is then dropped.
    while (kalan > 0) {
      const ssize_t n = ::write(girdiFd_, p, kalan);
      if (n <= 0) break;
      p += n;
      kalan -= static_cast<size_t>(n);
    }
  }
  // Closing here gives the child end of file after the text, unless girdiAcik keeps stdin open for
  // GirdiyiKapat.
  if (!girdiAcik) GirdiyiKapat();
}

Cocuk::~Cocuk() {
  // A child not yet reaped by Bitir (cikis_ unset) is killed and reaped. The lock is released
  // first, because the reader needs it to go on appending.
  if (pid_ > 0) {
    std::unique_lock k(kilit_);
    if (!cikis_) {
      k.unlock();
      ::kill(pid_, SIGKILL);
      int durum = 0;
      ::waitpid(pid_, &durum, 0);
    }
  }
  // One byte on the stop pipe wakes the reader's poll, so join does not wait for descendants to
  // close the output pipes.
  char c = 0;
  (void)!::write(durdurFd_[1], &c, 1);
  if (okuyucu_.joinable()) okuyucu_.join();
  for (int fd : {girdiFd_, ciktiFd_, hataFd_, durdurFd_[0], durdurFd_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void Cocuk::GirdiyiKapat() {
  // Setting -1 makes a second call, and the destructor, skip the close.
  if (girdiFd_ >= 0) ::close(girdiFd_);
  girdiFd_ = -1;
}

void Cocuk::oku() {
  bool ciktiAcik = true, hataAcik = true;
  while (ciktiAcik || hataAcik) {
    // poll ignores a negative fd, so a stream that has ended drops out of the set while the other
    // is still read.
    pollfd p[3] = {{ciktiAcik ? ciktiFd_ : -1, POLLIN, 0},
                   {hataAcik ? hataFd_ : -1, POLLIN, 0},
                   {durdurFd_[0], POLLIN, 0}};
    // A signal interrupting poll only retries; any other poll error ends the reader as if both
    // streams were done.
    if (::poll(p, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (p[2].revents != 0) break;
    for (int i = 0; i < 2; ++i) {
      if (p[i].revents == 0) continue;
      char tampon[65536];
      ssize_t n = ::read(p[i].fd, tampon, sizeof tampon);
      std::lock_guard k(kilit_);
      // A read of 0 (end of file) or an error marks that stream ended; either way waiters are
      // woken to look again.
      if (n <= 0) {
        (i == 0 ? ciktiAcik : hataAcik) = false;
      } else {
        (i == 0 ? cikti_ : hata_).append(tampon, static_cast<size_t>(n));
      }
      degisti_.notify_all();
    }
  }
  // bitti_ is set on every way out of the loop, which is what BekleKosul and Bitir stop on.
  std::lock_guard k(kilit_);
  bitti_ = true;
  degisti_.notify_all();
}

// The predicate runs under kilit_, first now and then on each append the reader announces. On
// timeout it is checked once more; when both streams have ended without it holding, the result is
// false.
bool Cocuk::BekleKosul(const std::function<bool(const std::string&)>& kosul, Akis akis,
                       std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  // A reference to the member, so each check sees all text appended so far.
  const std::string& akisMetni = akis == Akis::Cikti ? cikti_ : hata_;
  const auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    if (kosul(akisMetni)) return true;
    if (bitti_) return false;
    if (degisti_.wait_until(k, son) == std::cv_status::timeout) return kosul(akisMetni);
  }
}

std::optional<std::vector<std::string>> Cocuk::Bekle(const std::regex& desen, Akis akis,
                                                     std::chrono::milliseconds sure) {
  std::vector<std::string> gruplar;
  // On success the lambda fills gruplar: group 0 is the whole match, and an unmatched group gives
  // an empty string. The search runs over the whole stream on each wake.
  const bool var = BekleKosul(
      [&](const std::string& s) {
        std::smatch m;
        if (!std::regex_search(s, m, desen)) return false;
        gruplar.clear();
        for (const auto& g : m) gruplar.push_back(g.str());
        return true;
      },
      akis, sure);
  if (!var) return std::nullopt;
  return gruplar;
}

bool Cocuk::BekleMetin(const std::string& parca, Akis akis, std::chrono::milliseconds sure) {
  return BekleKosul([&](const std::string& s) { return s.find(parca) != std::string::npos; }, akis, sure);
}

bool Cocuk::BekleAdet(const std::string& parca, size_t adet, Akis akis, std::chrono::milliseconds sure) {
  return BekleKosul(
      [&](const std::string& s) {
        size_t n = 0;
        // Counts non-overlapping occurrences, each search starting after the previous match;
        // "aaaa" holds "aa" twice.
        for (size_t i = s.find(parca); i != std::string::npos; i = s.find(parca, i + parca.size())) ++n;
        return n >= adet;
      },
      akis, sure);
}

void Cocuk::SinyalGonder(int sinyal) {
  if (pid_ > 0) ::kill(pid_, sinyal);
}

// Returns the stored code once the child is reaped. Otherwise waitpid is polled with WNOHANG every
// 20 ms until the deadline; on timeout the child is killed, reaped, and reported as -1.
int Cocuk::Bitir(std::chrono::milliseconds sure) {
  {
    std::lock_guard k(kilit_);
    if (cikis_) return *cikis_;
  }
  const auto son = std::chrono::steady_clock::now() + sure;
  int durum = 0;
  pid_t r = 0;
  while ((r = ::waitpid(pid_, &durum, WNOHANG)) == 0 && std::chrono::steady_clock::now() < son) {
    std::this_thread::sleep_for(20ms);
  }
  if (r == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &durum, 0);
    durum = -1;
  }
  // Only a normal exit gives its status; death by a signal, or the kill above, gives -1.
  const int kod = (durum != -1 && WIFEXITED(durum)) ? WEXITSTATUS(durum) : -1;
  {
    std::lock_guard k(kilit_);
    cikis_ = kod;
  }
  // The streams end with the process (and its children); give the reader a moment to take the rest.
  std::unique_lock k(kilit_);
  // Waits at most 5 s for the reader to take the streams' remaining text and set bitti_.
  degisti_.wait_for(k, 5s, [&] { return bitti_; });
  return kod;
}

std::string Cocuk::Cikti() const {
  std::lock_guard k(kilit_);
  return cikti_;
}

std::string Cocuk::HataCiktisi() const {
  std::lock_guard k(kilit_);
  return hata_;
}

// Input, if any, is written and then closed, because girdiAcik is left false.
Bitis Calistir(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam, std::optional<std::string> girdi,
               std::chrono::milliseconds sure) {
  Cocuk c(arg, ortam, std::move(girdi));
  Bitis b;
  b.kod = c.Bitir(sure);
  b.cikti = c.Cikti();
  b.hata = c.HataCiktisi();
  return b;
}

}  // namespace yorvel::test
