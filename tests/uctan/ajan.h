// The yorvel program under test, started the way a user's session would start it, but with a
// home, data, configuration and runtime folder of its own (so its keys and its single-instance
// lock are private to the test), no display (every request is refused "gosterilemedi") and a
// relay address allowed by VORI_GELISTIRME.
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

class AjanEvi {
 public:
  AjanEvi();
  const std::string& Yol() const { return dizin_.Yol(); }
  // The environment for an agent that trusts `caDosyasi` and may dial any relay.
  OrtamDegisikligi OrtamFor(const std::string& caDosyasi) const;
  // Starts yorvel with `--relay <relay>` and `ekArg`.
  std::unique_ptr<Cocuk> Baslat(const std::string& relay, const std::string& caDosyasi,
                                const std::vector<std::string>& ekArg = {}, const OrtamDegisikligi& ekOrtam = {}) const;

 private:
  GeciciDizin dizin_;
};

// The values of `anahtar` in the log lines whose message is `mesaj`, in order.
std::vector<std::string> GunlukDegerleri(const std::string& gunluk, const std::string& mesaj,
                                         const std::string& anahtar);

// A duration of the log ("1s", "2.41s", "1m2.5s", "850ms") in seconds; negative when unreadable.
double SureSaniye(const std::string& metin);

}  // namespace yorvel::uctan
