/*
 * Runs a program as a child process with a rewritten environment and three pipes, and collects
 * everything it writes. The constructor forks, writes all of the given input into the child's
 * standard input and then closes that input unless told to keep it open. Bekle and Bitir both read
 * through oku, which appends new output to cikti_ and hata_. Bitir drains both pipes to their end
 * before it reaps the child. The destructor kills and reaps a child that Bitir has not reaped, and
 * Calistir is simply the constructor followed by Bitir.
 */
#include "cocuk_surec.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

extern char** environ;

namespace yorvel::ajan::test {

// Keeps each environ entry whose name (the text before its first '=') is not a key of d, then
// appends every key that has a value. For example, PATH=/bin with d = {PATH: "/x", LANG: nullopt}
// drops both originals and adds only "PATH=/x" at the end.
std::vector<std::string> OrtamKur(const OrtamDegisikligi& d) {
  std::vector<std::string> sonuc;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string s(*e);
    const std::string ad = s.substr(0, s.find('='));
    if (d.count(ad) == 0) sonuc.push_back(s);
  }
  for (const auto& [ad, deger] : d) {
    if (deger) sonuc.push_back(ad + "=" + *deger);
  }
  return sonuc;
}

Cocuk::Cocuk(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam, std::optional<std::string> girdi,
             bool girdiAcik) {
  int gb[2], cb[2], hb[2];
  // O_CLOEXEC makes every pipe end close at execve except those copied onto 0, 1 and 2. If a call
  // fails, pid_ stays -1, so Bitir returns kod -1 with empty output.
  if (::pipe2(gb, O_CLOEXEC) != 0 || ::pipe2(cb, O_CLOEXEC) != 0 || ::pipe2(hb, O_CLOEXEC) != 0) return;
  const auto ortamMetni = OrtamKur(ortam);
  // The argument and environment arrays are built before fork, so the child only calls dup2 and
  // execve; they borrow from arg and ortamMetni, which outlive execve.
  std::vector<char*> argv, envp;
  for (const auto& a : arg) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const auto& e : ortamMetni) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const bool girdiVar = girdi.has_value();
  pid_ = ::fork();
  if (pid_ == 0) {
    if (girdiVar) {
      ::dup2(gb[0], 0);
    } else {
      const int bos = ::open("/dev/null", O_RDONLY);
      ::dup2(bos, 0);
    }
    ::dup2(cb[1], 1);
    ::dup2(hb[1], 2);
    // The signal mask is inherited across execve, so it is cleared here and the child can receive
    // signals the test process blocks.
    sigset_t bos;
    sigemptyset(&bos);
    ::sigprocmask(SIG_SETMASK, &bos, nullptr);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(gb[0]);
  ::close(cb[1]);
  ::close(hb[1]);
  girdi_ = gb[1];
  cikti_fd_ = cb[0];
  hata_fd_ = hb[0];
  ::signal(SIGPIPE, SIG_IGN);
  if (girdi) {
    const char* p = girdi->data();
    size_t kalan = girdi->size();
    while (kalan > 0) {
      const ssize_t n = ::write(girdi_, p, kalan);
      if (n <= 0) break;
      p += n;
      kalan -= static_cast<size_t>(n);
    }
  }
  if (!girdiAcik) GirdiyiKapat();
}

Cocuk::~Cocuk() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {girdi_, cikti_fd_, hata_fd_}) {
    if (fd >= 0) ::close(fd);
  }
}

void Cocuk::GirdiyiKapat() {
  if (girdi_ >= 0) ::close(girdi_);
  girdi_ = -1;
}

// Returns false only when both pipes are closed; a timeout or poll error still returns true. poll
// skips entries with a negative fd, and a read of 0 or less closes that pipe and marks it -1.
bool Cocuk::oku(int bekleme) {
  pollfd p[2] = {{cikti_fd_, POLLIN, 0}, {hata_fd_, POLLIN, 0}};
  if (cikti_fd_ < 0 && hata_fd_ < 0) return false;
  if (::poll(p, 2, bekleme) <= 0) return true;
  for (int i = 0; i < 2; ++i) {
    if (p[i].fd < 0 || p[i].revents == 0) continue;
    char tampon[4096];
    const ssize_t n = ::read(p[i].fd, tampon, sizeof tampon);
    if (n <= 0) {
      ::close(p[i].fd);
      (i == 0 ? cikti_fd_ : hata_fd_) = -1;
    } else {
      (i == 0 ? cikti_ : hata_).append(tampon, static_cast<size_t>(n));
    }
  }
  return true;
}

bool Cocuk::Bekle(const std::string& parca, bool hataAkisinda) {
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < son) {
    if ((hataAkisinda ? hata_ : cikti_).find(parca) != std::string::npos) return true;
    if (!oku(100)) return false;
  }
  return false;
}

void Cocuk::SinyalGonder(int sinyal) {
  if (pid_ > 0) ::kill(pid_, sinyal);
}

// Reads both pipes until EOF or 60 s, then polls waitpid every 20 ms within the same deadline. kod
// stays -1 on death by signal or on timeout, and then pid_ stays set so the destructor kills the
// child.
Bitis Cocuk::Bitir() {
  const auto son = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((cikti_fd_ >= 0 || hata_fd_ >= 0) && std::chrono::steady_clock::now() < son) oku(100);
  Bitis b;
  b.cikti = cikti_;
  b.hata = hata_;
  if (pid_ <= 0) return b;
  int durum = 0;
  while (std::chrono::steady_clock::now() < son) {
    const pid_t r = ::waitpid(pid_, &durum, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      if (WIFEXITED(durum)) b.kod = WEXITSTATUS(durum);
      return b;
    }
    ::usleep(20000);
  }
  return b;
}

Bitis Calistir(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam, std::optional<std::string> girdi) {
  Cocuk c(arg, ortam, std::move(girdi));
  return c.Bitir();
}

}  // namespace yorvel::ajan::test
