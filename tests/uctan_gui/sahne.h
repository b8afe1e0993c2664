// The other pieces of the whole-road tests: vori-relay with a data folder of its own, the operator
// client against it, and the yorvel program started as a user's session would start it, on the
// test's display, with a home of its own (keys and single-instance lock private to the test).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uctan/surec.h"

namespace yorvel::uctan::gui {

class Relay {
 public:
  Relay();   // adres and ca stay empty when it did not come up (the failure is recorded)
  ~Relay();  // SIGTERM, then a kill if it lingers
  // vori-operator with `arg`, to its end: its standard output (a failure is recorded on a non-zero exit).
  std::string Operator(std::vector<std::string> arg) const;
  // vori-operator left running (for "izle").
  std::unique_ptr<Surec> OperatorBaslat(std::vector<std::string> arg) const;
  // Sends a request to `kod`; the session identifier, empty on failure.
  std::string Istek(const std::string& kod, const std::string& metin, const std::string& komutlar, int sure) const;

  std::string adres, ca;

 private:
  GeciciDizin dizin_;
  std::unique_ptr<Surec> surec_;
};

class AjanEvi {
 public:
  AjanEvi();
  // yorvel --relay <relay> <ekArg> on display `ekran`.
  std::unique_ptr<Surec> Baslat(const Relay& relay, const std::string& ekran,
                                const std::vector<std::string>& ekArg = {"--kod"}) const;
  // The folder of the device key and of the version file "calisan-surum".
  std::string AnahtarDizini() const { return dizin_.Yol() + "/veri/VelnorVori"; }

 private:
  GeciciDizin dizin_;
};

// The access code that an agent started with --kod printed, digits only; empty when none came.
std::string KodunuBekle(Surec& ajan);

// SIGTERM, then the exit code (-1 when it had to be killed).
int Durdur(Surec& s);

}  // namespace yorvel::uctan::gui
