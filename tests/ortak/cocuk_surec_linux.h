// A program run as a child process of the test (Linux): its own environment, its standard input
// fed from a text (or /dev/null), its standard output and error collected by a reader thread, and
// a kill on every way out of a test.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace yorvel::test {

// Environment changes over the test's own environment: a value sets, nullopt removes.
using OrtamDegisikligi = std::map<std::string, std::optional<std::string>>;

// This process's environment with the changes applied, as "AD=deger" texts for execve.
std::vector<std::string> OrtamKur(const OrtamDegisikligi& d);

enum class Akis { Cikti, Hata };

struct Bitis {
  int kod = -1;  // exit code; -1 when killed by a signal or still running after the time limit
  std::string cikti;
  std::string hata;
};

class Cocuk {
 public:
  // `girdi`: what standard input holds, then its end (unless `girdiAcik`: then it ends with
  // GirdiyiKapat or the child); nullopt gives it an empty input (/dev/null). Throws when the
  // program cannot be started.
  Cocuk(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam,
        std::optional<std::string> girdi = std::nullopt, bool girdiAcik = false);
  ~Cocuk();  // SIGKILL when still running, then reaps it
  Cocuk(const Cocuk&) = delete;
  Cocuk& operator=(const Cocuk&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits until `kosul` holds for what the stream has so far; false after `sure`, or when the stream
  // ended without it.
  bool BekleKosul(const std::function<bool(const std::string&)>& kosul, Akis akis, std::chrono::milliseconds sure);
  // The groups of the first match of `desen` (whole match first), once there is one; nullopt as above.
  std::optional<std::vector<std::string>> Bekle(const std::regex& desen, Akis akis = Akis::Hata,
                                                std::chrono::milliseconds sure = std::chrono::seconds(30));
  bool BekleMetin(const std::string& parca, Akis akis = Akis::Hata,
                  std::chrono::milliseconds sure = std::chrono::seconds(30));
  // Waits until the stream holds `adet` lines containing `parca`.
  bool BekleAdet(const std::string& parca, size_t adet, Akis akis = Akis::Hata,
                 std::chrono::milliseconds sure = std::chrono::seconds(30));
  void SinyalGonder(int sinyal);
  // Closes its standard input (kept open until then with `girdiAcik`).
  void GirdiyiKapat();
  // Waits for the end: the exit code, or -1 when it was killed by a signal or still ran after `sure`
  // (then it is killed).
  int Bitir(std::chrono::milliseconds sure = std::chrono::seconds(30));
  std::string Cikti() const;
  std::string HataCiktisi() const;

 private:
  void oku();
  pid_t pid_ = -1;
  int girdiFd_ = -1;
  int ciktiFd_ = -1;
  int hataFd_ = -1;
  int durdurFd_[2] = {-1, -1};
  mutable std::mutex kilit_;
  std::condition_variable degisti_;
  std::string cikti_, hata_;
  bool bitti_ = false;  // both streams ended
  std::optional<int> cikis_;
  std::thread okuyucu_;
};

// Runs to the end (at most `sure`).
Bitis Calistir(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam,
               std::optional<std::string> girdi = std::nullopt,
               std::chrono::milliseconds sure = std::chrono::seconds(60));

}  // namespace yorvel::test
