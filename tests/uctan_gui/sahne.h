// The other pieces of the whole-road tests: the development relay and its operator client (shared
// with the end-to-end tests), and the yorvel program started as a user's session would start it, on
// the test's display, with a home of its own (keys and single-instance lock private to the test).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "uctan/ajan.h"
#include "uctan/gelistirme_relayi.h"
#include "ortak/cocuk_surec_linux.h"

namespace yorvel::uctan::gui {

using Relay = GelistirmeRelayi;

class AjanEvi {
 public:
  AjanEvi();
  // yorvel --relay <relay> <ekArg> on display `ekran`.
  std::unique_ptr<Cocuk> Baslat(const Relay& relay, const std::string& ekran,
                                const std::vector<std::string>& ekArg = {"--kod"}, const OrtamDegisikligi& ekOrtam = {}) const;
  // The same against the relay address `adres` (one where nothing may answer) trusting `ca`.
  std::unique_ptr<Cocuk> Baslat(const std::string& adres, const std::string& ca, const std::string& ekran,
                                const std::vector<std::string>& ekArg = {"--kod"}) const;
  // A folder of the home for the test's own files.
  std::string Yol() const { return ev_.Yol(); }
  // The folder of the device key and of the version file "calisan-surum".
  std::string AnahtarDizini() const { return ev_.Yol() + "/veri/VelnorVori"; }

 private:
  uctan::AjanEvi ev_;
};

}  // namespace yorvel::uctan::gui
