#include "uctan_gui/sahne.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>

namespace yorvel::uctan::gui {

Relay::Relay() {
  surec_ = std::make_unique<Surec>(
      std::vector<std::string>{VORI_RELAY_YOLU, "--veri", dizin_.Yol(), "--dinle", "127.0.0.1:0", "--api", "127.0.0.1:0"},
      Ortam{});
  auto m = surec_->Bekle(std::regex(R"(hazir relay=(\S+) api=(\S+) ca=(\S+)\n)"), Akis::Cikti);
  if (!m) {
    ADD_FAILURE() << "relay hazır olmadı: " << surec_->Cikti() << surec_->HataCiktisi();
    return;
  }
  adres = (*m)[1];
  ca = (*m)[3];
}

Relay::~Relay() { Durdur(*surec_); }

std::string Relay::Operator(std::vector<std::string> arg) const {
  arg.insert(arg.begin(), {VORI_OPERATOR_YOLU, "--veri", dizin_.Yol()});
  Surec op(arg, Ortam{});
  EXPECT_EQ(op.Bitir(), 0) << op.HataCiktisi();
  return op.Cikti();
}

std::unique_ptr<Surec> Relay::OperatorBaslat(std::vector<std::string> arg) const {
  arg.insert(arg.begin(), {VORI_OPERATOR_YOLU, "--veri", dizin_.Yol()});
  return std::make_unique<Surec>(arg, Ortam{});
}

std::string Relay::Istek(const std::string& kod, const std::string& metin, const std::string& komutlar,
                         int sure) const {
  const std::string cikti =
      Operator({"istek", kod, "--metin", metin, "--komutlar", komutlar, "--sure", std::to_string(sure)});
  std::smatch m;
  if (!std::regex_search(cikti, m, std::regex(R"(oturum (\S+))"))) {
    ADD_FAILURE() << "istek gönderilemedi: " << cikti;
    return {};
  }
  return m[1].str();
}

AjanEvi::AjanEvi() {
  for (const char* alt : {"/veri", "/ayar", "/onbellek", "/calisma"}) {
    std::filesystem::create_directories(dizin_.Yol() + alt);
  }
  std::filesystem::permissions(dizin_.Yol() + "/calisma", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

std::unique_ptr<Surec> AjanEvi::Baslat(const Relay& relay, const std::string& ekran,
                                       const std::vector<std::string>& ekArg) const {
  std::vector<std::string> arg = {YORVEL_PROGRAMI, "--relay", relay.adres};
  arg.insert(arg.end(), ekArg.begin(), ekArg.end());
  const std::string ev = dizin_.Yol();
  return std::make_unique<Surec>(arg, Ortam{
                                          {"HOME", ev},
                                          {"XDG_DATA_HOME", ev + "/veri"},
                                          {"XDG_CONFIG_HOME", ev + "/ayar"},
                                          {"XDG_CACHE_HOME", ev + "/onbellek"},
                                          {"XDG_RUNTIME_DIR", ev + "/calisma"},
                                          {"DISPLAY", ekran},
                                          {"WAYLAND_DISPLAY", std::nullopt},
                                          {"VORI_GELISTIRME", "1"},
                                          {"SSL_CERT_FILE", relay.ca},
                                          {"SSL_CERT_DIR", std::nullopt},
                                          {"HTTPS_PROXY", std::nullopt},
                                          {"https_proxy", std::nullopt},
                                      });
}

std::string KodunuBekle(Surec& ajan) {
  auto m = ajan.Bekle(std::regex(R"(Erişim kodu: (\d{3}) (\d{3})\n)"), Akis::Cikti);
  EXPECT_TRUE(m.has_value()) << ajan.HataCiktisi();
  return m ? (*m)[1] + (*m)[2] : std::string();
}

int Durdur(Surec& s) {
  s.SinyalGonder(SIGTERM);
  return s.Bitir();
}

}  // namespace yorvel::uctan::gui
