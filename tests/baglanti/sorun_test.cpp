// The reasons the user reads out, over the errors of both transports and of the registration.
#include "baglanti/sorun.h"

#include <gtest/gtest.h>

namespace yorvel::baglanti {
namespace {

TEST(BaglantiSorunu, NedenlerDuzSozle) {
  const std::string adYok = "Destek hizmetinin adresi bulunamadı (ağ bağlantınızı denetleyin).";
  const std::string cevapYok = "Destek hizmeti cevap vermiyor.";
  const std::string sertifika = "Destek hizmetinin güvenlik sertifikasına güvenilmiyor.";
  const std::string vekil = "Vekil sunucu (proxy) bağlantıya izin vermedi.";
  const std::string koptu = "Destek hizmetiyle bağlantı koptu.";
  const struct {
    const char* hata;
    std::string neden;
  } durumlar[] = {
      // Linux (the steps of the dial, each with the system's words)
      {"baglanti: dial: baglanti: ad çözülemedi: Host not found (authoritative)", adYok},
      {"baglanti: dial: baglanti: ad çözülemedi: Host not found (non-authoritative), try again later", adYok},
      {"baglanti: dial: baglanti: bağlanılamadı: Connection refused", cevapYok},
      {"baglanti: dial: baglanti: bağlanılamadı: baglam: süre doldu", cevapYok},
      {"baglanti: dial: baglanti: TLS kurulamadı: certificate verify failed (SSL routines)", sertifika},
      {"baglanti: dial: baglanti: vekil sunucu tüneli reddetti: 403 Forbidden", vekil},
      {"baglanti: dial: baglanti: vekil sunucu cevabı anlaşılamadı", vekil},
      // Windows (WinHTTP's numbers after its words, which may be in any language)
      {"baglanti: dial: baglanti: bağlanılamadı: WinHTTP: Sunucu adı çözümlenemedi (12007)", adYok},
      {"baglanti: dial: baglanti: bağlanılamadı: WinHTTP: sistem hatası (12029)", cevapYok},
      {"baglanti: dial: baglanti: bağlanılamadı: WinHTTP: sistem hatası (12002)", cevapYok},
      {"baglanti: dial: baglanti: bağlanılamadı: TLS kurulamadı: sertifika güvenilen bir kökten gelmiyor", sertifika},
      {"baglanti: dial: baglanti: bağlanılamadı: WinHTTP: sistem hatası (12045)", sertifika},
      {"baglanti: dial: baglanti: vekil sunucu tüneli reddetti: 407 Proxy Authentication Required", vekil},
      // The relay answered
      {"baglanti: kayıt reddedildi: imza", "Destek hizmeti bağlantıyı reddetti (imza)."},
      {"baglanti: meydan beklenirken: bellek: baglam: süre doldu", cevapYok},
      {"baglanti: okunamadı: bağlantı kapandı", koptu},
      {"baglanti: okunamadı: End of file", koptu},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.hata);
    EXPECT_EQ(BaglantiSorunuMetni(Hata::Yeni(d.hata)), d.neden);
    // Whatever ended a registered connection, it dropped.
    EXPECT_EQ(BaglantiSorunuMetni(Hata::Yeni(d.hata), true), koptu);
  }
}

}  // namespace
}  // namespace yorvel::baglanti
