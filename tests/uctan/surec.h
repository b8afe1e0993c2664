// A program run as a child process for the end-to-end tests: its own environment, its standard
// output and error collected by a reader thread, and a kill on every way out of a test.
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

#include "ortak/gecici_dizin.h"

namespace yorvel::uctan {

using namespace std::chrono_literals;

// Environment changes over the test's own environment: a value sets, nullopt removes.
using Ortam = std::map<std::string, std::optional<std::string>>;

enum class Akis { Cikti, Hata };

class Surec {
 public:
  Surec(const std::vector<std::string>& arg, const Ortam& ortam);
  ~Surec();  // SIGKILL when still running, then reaps it
  Surec(const Surec&) = delete;
  Surec& operator=(const Surec&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits until `kosul` holds for what the stream has so far; false after `sure`, or when the stream
  // ended without it.
  bool BekleKosul(const std::function<bool(const std::string&)>& kosul, Akis akis, std::chrono::milliseconds sure);
  // The groups of the first match of `desen` (whole match first), once there is one; nullopt as above.
  std::optional<std::vector<std::string>> Bekle(const std::regex& desen, Akis akis = Akis::Hata,
                                                std::chrono::milliseconds sure = 30s);
  bool BekleMetin(const std::string& parca, Akis akis = Akis::Hata, std::chrono::milliseconds sure = 30s);
  // Waits until the stream holds `adet` lines containing `parca`.
  bool BekleAdet(const std::string& parca, size_t adet, Akis akis = Akis::Hata, std::chrono::milliseconds sure = 30s);
  void SinyalGonder(int sinyal);
  // Waits for the end: the exit code, or -1 when it was killed by a signal or still ran after `sure`
  // (then it is killed).
  int Bitir(std::chrono::milliseconds sure = 30s);
  std::string Cikti() const;
  std::string HataCiktisi() const;

 private:
  void oku();
  pid_t pid_ = -1;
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

using yorvel::test::GeciciDizin;

}  // namespace yorvel::uctan
