/*
 * Runs a program through posix_spawn with a merged environment, stdin from /dev/null, and stdout
 * and stderr on pipes. A reader thread appends pipe data to buffers under kilit_ and signals
 * degisti_. The Bekle* calls wait on that condition for a predicate over one buffer. Bitir reaps
 * the child into cikis_. The destructor kills a child that was never reaped, wakes the reader
 * through durdurFd_ and joins it.
 */
#include "uctan/surec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace yorvel::uctan {

Surec::Surec(const std::vector<std::string>& arg, const Ortam& ortam) {
  // Later values win: the parent's environment goes in first, then each entry of ortam overrides
  // or erases a name. Entries without '=' are dropped.
  std::map<std::string, std::string> degerler;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string s(*e);
    size_t esit = s.find('=');
    if (esit != std::string::npos) degerler[s.substr(0, esit)] = s.substr(esit + 1);
  }
  for (const auto& [ad, deger] : ortam) {
    if (deger) {
      degerler[ad] = *deger;
    } else {
      degerler.erase(ad);
    }
  }
  std::vector<std::string> satirlar;
  for (const auto& [ad, deger] : degerler) satirlar.push_back(ad + "=" + deger);
  std::vector<char*> envp;
  // envp and argv point into satirlar and argKopya, so those must stay alive until posix_spawn
  // returns.
  for (auto& s : satirlar) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argKopya = arg;
  std::vector<char*> argv;
  for (auto& a : argKopya) argv.push_back(a.data());
  argv.push_back(nullptr);

  int cikti[2], hata[2];
  // Every pipe end is close-on-exec. The dup2 onto 1 and 2 gives the child copies without that
  // flag, so only its standard output and error stay open in it.
  if (::pipe2(cikti, O_CLOEXEC) != 0 || ::pipe2(hata, O_CLOEXEC) != 0 || ::pipe2(durdurFd_, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t eylem;
  posix_spawn_file_actions_init(&eylem);
  posix_spawn_file_actions_addopen(&eylem, 0, "/dev/null", O_RDONLY, 0);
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
  const int r = posix_spawn(&pid_, argv[0], &eylem, &nitelik, argv.data(), envp.data());
  posix_spawnattr_destroy(&nitelik);
  posix_spawn_file_actions_destroy(&eylem);
  ::close(cikti[1]);
  ::close(hata[1]);
  // The parent has already closed its write ends, so these read ends reach end of file once every
  // holder in the child's process tree exits.
  ciktiFd_ = cikti[0];
  hataFd_ = hata[0];
  if (r != 0) {
    pid_ = -1;
    throw std::runtime_error(std::string("posix_spawn ") + argv[0] + ": " + std::strerror(r));
  }
  okuyucu_ = std::thread([this] { oku(); });
}

Surec::~Surec() {
  if (pid_ > 0) {
    std::unique_lock k(kilit_);
    // If Bitir already reaped the child, cikis_ is set and no kill is sent.
    if (!cikis_) {
      k.unlock();
      ::kill(pid_, SIGKILL);
      int durum = 0;
      ::waitpid(pid_, &durum, 0);
    }
  }
  // One byte on the stop pipe wakes the reader's poll, so the reader can be joined even while the
  // child's streams are still open.
  char c = 0;
  (void)!::write(durdurFd_[1], &c, 1);
  if (okuyucu_.joinable()) okuyucu_.join();
  for (int fd : {ciktiFd_, hataFd_, durdurFd_[0], durdurFd_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void Surec::oku() {
  bool ciktiAcik = true, hataAcik = true;
  while (ciktiAcik || hataAcik) {
    // A negative fd makes poll skip that entry, so a stream that reached end of file is no longer
    // watched.
    pollfd p[3] = {{ciktiAcik ? ciktiFd_ : -1, POLLIN, 0},
                   {hataAcik ? hataFd_ : -1, POLLIN, 0},
                   {durdurFd_[0], POLLIN, 0}};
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
      // End of file (zero) and a read error both mark the stream closed. Once both streams are
      // closed, bitti_ is set below.
      if (n <= 0) {
        (i == 0 ? ciktiAcik : hataAcik) = false;
      } else {
        (i == 0 ? cikti_ : hata_).append(tampon, static_cast<size_t>(n));
      }
      degisti_.notify_all();
    }
  }
  std::lock_guard k(kilit_);
  bitti_ = true;
  degisti_.notify_all();
}

bool Surec::BekleKosul(const std::function<bool(const std::string&)>& kosul, Akis akis,
                       std::chrono::milliseconds sure) {
  std::unique_lock k(kilit_);
  // The reference is only read while kilit_ is held, because wait_until releases the lock and the
  // reader may append in the meantime.
  const std::string& akisMetni = akis == Akis::Cikti ? cikti_ : hata_;
  const auto son = std::chrono::steady_clock::now() + sure;
  for (;;) {
    if (kosul(akisMetni)) return true;
    if (bitti_) return false;
    // After the deadline, the condition gets one last try with whatever has arrived.
    if (degisti_.wait_until(k, son) == std::cv_status::timeout) return kosul(akisMetni);
  }
}

std::optional<std::vector<std::string>> Surec::Bekle(const std::regex& desen, Akis akis,
                                                     std::chrono::milliseconds sure) {
  std::vector<std::string> gruplar;
  const bool var = BekleKosul(
      [&](const std::string& s) {
        std::smatch m;
        if (!std::regex_search(s, m, desen)) return false;
        // Groups are copied into strings inside the predicate because the smatch refers into the
        // buffer, which the reader may grow once the lock is released.
        gruplar.clear();
        for (const auto& g : m) gruplar.push_back(g.str());
        return true;
      },
      akis, sure);
  if (!var) return std::nullopt;
  return gruplar;
}

bool Surec::BekleMetin(const std::string& parca, Akis akis, std::chrono::milliseconds sure) {
  return BekleKosul([&](const std::string& s) { return s.find(parca) != std::string::npos; }, akis, sure);
}

bool Surec::BekleAdet(const std::string& parca, size_t adet, Akis akis, std::chrono::milliseconds sure) {
  return BekleKosul(
      [&](const std::string& s) {
        size_t n = 0;
        // The next search starts after the previous match, so matches never overlap: "aa" counts
        // once in "aaa".
        for (size_t i = s.find(parca); i != std::string::npos; i = s.find(parca, i + parca.size())) ++n;
        return n >= adet;
      },
      akis, sure);
}

void Surec::SinyalGonder(int sinyal) {
  if (pid_ > 0) ::kill(pid_, sinyal);
}

int Surec::Bitir(std::chrono::milliseconds sure) {
  {
    std::lock_guard k(kilit_);
    if (cikis_) return *cikis_;
  }
  const auto son = std::chrono::steady_clock::now() + sure;
  int durum = 0;
  pid_t r = 0;
  // Checks every 20 ms, without blocking, until the child exits or the deadline passes.
  while ((r = ::waitpid(pid_, &durum, WNOHANG)) == 0 && std::chrono::steady_clock::now() < son) {
    std::this_thread::sleep_for(20ms);
  }
  if (r == 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, &durum, 0);
    // A timed-out child yields -1, just like one ended by a signal, whose status fails WIFEXITED.
    durum = -1;
  }
  const int kod = (durum != -1 && WIFEXITED(durum)) ? WEXITSTATUS(durum) : -1;
  {
    std::lock_guard k(kilit_);
    cikis_ = kod;
  }
  // The streams end with the process (and its children); give the reader a moment to take the rest.
  std::unique_lock k(kilit_);
  // Waits up to 5 s for the reader to see both streams end, so the buffers hold the last output.
  degisti_.wait_for(k, 5s, [&] { return bitti_; });
  return kod;
}

std::string Surec::Cikti() const {
  std::lock_guard k(kilit_);
  return cikti_;
}

std::string Surec::HataCiktisi() const {
  std::lock_guard k(kilit_);
  return hata_;
}

}  // namespace yorvel::uctan
