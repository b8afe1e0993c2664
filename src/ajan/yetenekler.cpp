#include "ajan/yetenekler.h"

#include <array>
#include <string_view>

namespace yorvel::ajan {

std::pair<std::vector<std::string>, bool> yetenekleriBelirle(ui::Arayuz* arayuz) {
  struct Yetenek {
    std::string_view ad;
    bool pencereGerekir;
  };
  static constexpr std::array<Yetenek, 16> kYetenekler = {{
      {"sistem_bilgisi", false},
      {"ag_tani", false},
      {"web_erisim_tani", false},
      {"ekran_goruntusu", true},
      {"outlook_adres_defteri", false},
      {"kurulu_programlar", false},
      {"yazici_listesi", false},
      {"disk_durumu", false},
      {"bekleyen_yeniden_baslatma", false},
      {"kaynak_kullanimi", false},
      {"olay_gunlugu_ozeti", false},
      {"posta_istemci_tani", false},
      {"proxy_hosts_tani", false},
      {"vpn_durumu", false},
      {"program_kur", true},
      {"ag_surucu_esle", true},
  }};
  const bool ui = arayuz != nullptr && arayuz->Kullanilabilir();
  std::vector<std::string> liste;
  for (const auto& y : kYetenekler) {
    if (!y.pencereGerekir || ui) liste.emplace_back(y.ad);
  }
  return {std::move(liste), ui};
}

}  // namespace yorvel::ajan
