// Runs a program as a child process with its own environment, feeds its standard input and
// collects its standard output and error (Linux).
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace yorvel::ajan::test {

// Environment changes: a value sets the variable, nullopt removes it.
using OrtamDegisikligi = std::map<std::string, std::optional<std::string>>;

// This process's environment with the changes applied, as "AD=deger" texts for execve.
std::vector<std::string> OrtamKur(const OrtamDegisikligi& d);

struct Bitis {
  int kod = -1;  // exit code; -1 when killed by a signal or still running after the time limit
  std::string cikti;
  std::string hata;
};

class Cocuk {
 public:
  // `girdi`: what standard input holds (then its end, unless `girdiAcik`); nullopt gives it an empty
  // input (/dev/null).
  Cocuk(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam, std::optional<std::string> girdi,
        bool girdiAcik = false);
  ~Cocuk();  // kills a child still running
  Cocuk(const Cocuk&) = delete;
  Cocuk& operator=(const Cocuk&) = delete;

  // Reads until `parca` appears in the output (or error, if `hataAkisinda`); false after 30 s or
  // when the child ended first.
  bool Bekle(const std::string& parca, bool hataAkisinda = true);
  void SinyalGonder(int sinyal);
  // Waits (at most 60 s) for the end and gives everything it wrote.
  Bitis Bitir();
  // Closes its standard input (the write end is kept open until then).
  void GirdiyiKapat();

  const std::string& Cikti() const { return cikti_; }
  const std::string& HataCiktisi() const { return hata_; }

 private:
  bool oku(int bekleme);
  pid_t pid_ = -1;
  int girdi_ = -1;
  int cikti_fd_ = -1;
  int hata_fd_ = -1;
  std::string cikti_;
  std::string hata_;
};

// Runs to the end.
Bitis Calistir(const std::vector<std::string>& arg, const OrtamDegisikligi& ortam,
               std::optional<std::string> girdi = std::nullopt);

}  // namespace yorvel::ajan::test
