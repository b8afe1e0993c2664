// The development relay vori-relay as the end-to-end tests run it (a data folder of its own, free
// ports), the operator client against it, and two steps on an agent process that both suites take.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"

namespace yorvel::uctan {

using namespace std::chrono_literals;
using yorvel::test::Akis;
using yorvel::test::Cocuk;
using yorvel::test::GeciciDizin;
using yorvel::test::OrtamDegisikligi;

class GelistirmeRelayi {
 public:
  GelistirmeRelayi();   // adres and ca stay empty when it did not come up (the failure is recorded)
  ~GelistirmeRelayi();  // SIGTERM; a non-zero exit is recorded as a failure
  // vori-operator with `arg`, to its end: its standard output (a non-zero exit is recorded as a failure).
  std::string Operator(std::vector<std::string> arg) const;
  // vori-operator left running (for "izle").
  std::unique_ptr<Cocuk> OperatorBaslat(std::vector<std::string> arg) const;
  // Sends a request to `kod`; the session identifier, empty on failure (which is recorded).
  std::string Istek(const std::string& kod, const std::string& metin, const std::string& komutlar, int sure) const;

  std::string adres, ca;

 private:
  GeciciDizin dizin_;
  std::unique_ptr<Cocuk> surec_;
};

// The access code that an agent started with --kod printed within `sure`, digits only; empty when
// none came.
std::string KodunuBekle(Cocuk& ajan, std::chrono::milliseconds sure = 30s);

// SIGTERM, then the exit code (-1 when it had to be killed).
int Durdur(Cocuk& s);

}  // namespace yorvel::uctan
