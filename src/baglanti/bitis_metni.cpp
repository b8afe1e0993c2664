/*
 * Builds the closing line for a finished command by looking its name up in a fixed table. Success
 * needs every record to be Ok. A known command gets its table name after "Tamamlandı: " or
 * "Tamamlanamadı: ", or its own failure line where one is set. An unknown command gets the bare
 * word alone.
 */
#include "baglanti/bitis_metni.h"

namespace yorvel::baglanti {
namespace {

struct Satir {
  std::string_view komut;
  std::string_view ad;           // the command in a few words
  std::string_view basarisizsa;  // the whole line when it failed; empty: "Tamamlanamadı: " and the name
};

// Scanned in order and the first matching komut wins, so a repeated komut further down would never
// be reached.
constexpr Satir kSatirlar[] = {
    {"sistem_bilgisi", "Sistem bilgisi", ""},
    {"ag_tani", "Ağ tanısı", ""},
    {"web_erisim_tani", "Web erişim tanısı", ""},
    {"ekran_goruntusu", "Ekran görüntüsü", ""},
    {"program_kur", "Program kurulumu", "Program kurulamadı"},
    {"ag_surucu_esle", "Ağ sürücüsü eşleme", "Ağ sürücüsü bağlanamadı"},
    {"outlook_adres_defteri", "Outlook adres defteri", ""},
    {"kurulu_programlar", "Kurulu programlar", ""},
    {"yazici_listesi", "Yazıcı listesi", ""},
    {"disk_durumu", "Disk durumu", ""},
    {"bekleyen_yeniden_baslatma", "Bekleyen yeniden başlatma", ""},
    {"kaynak_kullanimi", "Kaynak kullanımı", ""},
    {"olay_gunlugu_ozeti", "Sistem hataları özeti", ""},
    {"posta_istemci_tani", "Posta istemcisi", ""},
    {"proxy_hosts_tani", "Bağlantı ayarları", ""},
    {"vpn_durumu", "VPN durumu", ""},
};

}  // namespace

std::string bitisMetni(std::string_view komut, const std::vector<protokol::Sonuc>& sonuclar) {
  // Starts false for an empty list, so a command that returned no records reads as failed; for
  // sistem_bilgisi with two records, one not Ok, the result is "Tamamlanamadı: Sistem bilgisi".
  bool basarili = !sonuclar.empty();
  for (const auto& s : sonuclar) basarili = basarili && s.Ok;
  for (const auto& satir : kSatirlar) {
    if (satir.komut != komut) continue;
    if (basarili) return "Tamamlandı: " + std::string(satir.ad);
    // Only program_kur and ag_surucu_esle have a line of their own here.
    if (!satir.basarisizsa.empty()) return std::string(satir.basarisizsa);
    return "Tamamlanamadı: " + std::string(satir.ad);
  }
  return basarili ? "Tamamlandı" : "Tamamlanamadı";
}

}  // namespace yorvel::baglanti
