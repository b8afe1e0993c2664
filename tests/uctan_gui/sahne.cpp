#include "uctan_gui/sahne.h"

#include <filesystem>

namespace yorvel::uctan::gui {

AjanEvi::AjanEvi() { std::filesystem::create_directories(ev_.Yol() + "/onbellek"); }

std::unique_ptr<Surec> AjanEvi::Baslat(const Relay& relay, const std::string& ekran,
                                       const std::vector<std::string>& ekArg) const {
  return ev_.Baslat(relay.adres, relay.ca, ekArg, {{"DISPLAY", ekran}, {"XDG_CACHE_HOME", ev_.Yol() + "/onbellek"}});
}

}  // namespace yorvel::uctan::gui
