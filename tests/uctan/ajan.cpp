/*
 * Sets up an isolated home for the program under test and starts it there, then reads values back
 * from its key=value log output. The home holds data, configuration and runtime folders that the
 * environment points to, and display and proxy variables are removed. Caller arguments and
 * environment entries are laid over these defaults.
 */
#include "uctan/ajan.h"

#include <filesystem>
#include <regex>

namespace yorvel::uctan {

AjanEvi::AjanEvi() {
  for (const char* alt : {"/veri", "/ayar", "/calisma"}) std::filesystem::create_directories(Yol() + alt);
  // The runtime folder gets owner-only permissions, replacing whatever it was created with.
  std::filesystem::permissions(Yol() + "/calisma", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);
}

OrtamDegisikligi AjanEvi::OrtamFor(const std::string& caDosyasi) const {
  return {
      {"HOME", Yol()},
      {"XDG_DATA_HOME", Yol() + "/veri"},
      {"XDG_CONFIG_HOME", Yol() + "/ayar"},
      {"XDG_RUNTIME_DIR", Yol() + "/calisma"},
      {"VORI_GELISTIRME", "1"},
      {"SSL_CERT_FILE", caDosyasi},
      {"SSL_CERT_DIR", std::nullopt},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"HTTPS_PROXY", std::nullopt},
      {"https_proxy", std::nullopt},
      {"NO_PROXY", std::nullopt},
      {"no_proxy", std::nullopt},
  };
}

std::unique_ptr<Cocuk> AjanEvi::Baslat(const std::string& relay, const std::string& caDosyasi,
                                       const std::vector<std::string>& ekArg, const OrtamDegisikligi& ekOrtam) const {
  std::vector<std::string> arg = {YORVEL_PROGRAMI, "--relay", relay};
  arg.insert(arg.end(), ekArg.begin(), ekArg.end());
  OrtamDegisikligi ortam = OrtamFor(caDosyasi);
  // A caller entry replaces the default of the same name, so a test can restore a removed variable
  // or redirect one.
  for (const auto& [ad, deger] : ekOrtam) ortam[ad] = deger;
  return std::make_unique<Cocuk>(arg, ortam);
}

std::vector<std::string> GunlukDegerleri(const std::string& gunluk, const std::string& mesaj,
                                         const std::string& anahtar) {
  std::vector<std::string> sonuc;
  // A value is either a quoted string that may hold escaped quotes, or everything up to the next
  // space. The leading space keeps the key from matching the tail of a longer key.
  const std::regex deger(" " + anahtar + "=(\"(?:[^\"\\\\]|\\\\.)*\"|[^ ]*)");
  size_t bas = 0;
  while (bas < gunluk.size()) {
    size_t son = gunluk.find('\n', bas);
    if (son == std::string::npos) son = gunluk.size();
    const std::string satir = gunluk.substr(bas, son - bas);
    bas = son + 1;
    // A message with spaces is written quoted, while a plain one is bare and followed by a space,
    // so both forms are searched for.
    if (satir.find("msg=\"" + mesaj + "\"") == std::string::npos && satir.find("msg=" + mesaj + " ") == std::string::npos) {
      continue;
    }
    std::smatch m;
    if (std::regex_search(satir, m, deger)) {
      std::string v = m[1].str();
      // Only the outer quotes are dropped; escapes inside stay as written.
      if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
      sonuc.push_back(v);
    }
  }
  return sonuc;
}

double SureSaniye(const std::string& metin) {
  // Hours and minutes are optional whole numbers, and the lookahead stops the minute part from
  // taking the "m" of "ms". For example "1m2.5s" gives 60 + 2.5 = 62.5.
  static const std::regex desen(R"(^(?:(\d+)h)?(?:(\d+)m(?!s))?(?:([\d.]+)(s|ms|µs|ns))?$)");
  std::smatch m;
  if (metin.empty() || !std::regex_match(metin, m, desen)) return -1;
  double s = 0;
  if (m[1].matched) s += 3600.0 * std::stod(m[1].str());
  if (m[2].matched) s += 60.0 * std::stod(m[2].str());
  if (m[3].matched) {
    const double v = std::stod(m[3].str());
    const std::string birim = m[4].str();
    s += birim == "s" ? v : birim == "ms" ? v / 1e3 : birim == "µs" ? v / 1e6 : v / 1e9;
  }
  return s;
}

}  // namespace yorvel::uctan
