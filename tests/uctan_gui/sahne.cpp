/*
 * Starts the agent through the end-to-end home, adding the test's display and a cache folder
 * inside that home. The constructor creates that folder before any start.
 */
#include "uctan_gui/sahne.h"

#include <filesystem>

namespace yorvel::uctan::gui {

AjanEvi::AjanEvi() { std::filesystem::create_directories(ev_.Yol() + "/onbellek"); }

std::unique_ptr<Cocuk> AjanEvi::Baslat(const Relay& relay, const std::string& ekran,
                                       const std::vector<std::string>& ekArg, const OrtamDegisikligi& ekOrtam) const {
  OrtamDegisikligi ortam = ekOrtam;
  // These two entries override the same keys if the caller put them in ekOrtam.
  ortam["DISPLAY"] = ekran;
  ortam["XDG_CACHE_HOME"] = ev_.Yol() + "/onbellek";
  return ev_.Baslat(relay.adres, relay.ca, ekArg, ortam);
}

std::unique_ptr<Cocuk> AjanEvi::Baslat(const std::string& adres, const std::string& ca, const std::string& ekran,
                                       const std::vector<std::string>& ekArg) const {
  OrtamDegisikligi ortam;
  ortam["DISPLAY"] = ekran;
  ortam["XDG_CACHE_HOME"] = ev_.Yol() + "/onbellek";
  return ev_.Baslat(adres, ca, ekArg, ortam);
}

}  // namespace yorvel::uctan::gui
