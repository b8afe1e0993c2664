// Every read-only diagnostic through the whole road: the operator asks for them in accepted
// sessions (a request lists at most five commands) and gets one valid result for each.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "uctan_gui/ekran.h"
#include "uctan_gui/sahne.h"

namespace yorvel::uctan::gui {
namespace {

TEST(UctanGuiKomutlar, OkumaKomutlarininHerBiriSonucVerir) {
  std::string neden;
  auto ekran = SanalEkran::Baslat(neden);
  if (!ekran) GTEST_SKIP() << "pencere testi atlandı: " << neden;
  Relay relay;
  ASSERT_FALSE(relay.adres.empty());
  AjanEvi ev;
  const std::string yerel = ev.Yol() + "/yerel";
  std::filesystem::create_directories(yerel);
  auto ajan = ev.Baslat(relay, ekran->Ad(), {"--kod"}, {{"LOCALAPPDATA", yerel}});
  auto durum = [&] { return ekran->Ozet() + "\najan:\n" + ajan->HataCiktisi(); };
  const std::string kod = KodunuBekle(*ajan);
  ASSERT_EQ(kod.size(), 6u) << durum();
  ASSERT_TRUE(ekran->Bekle(Tur::Kod)) << durum();
  auto izle = relay.OperatorBaslat({"izle"});

  const std::vector<std::vector<std::string>> gruplar = {
      {"outlook_adres_defteri", "kurulu_programlar", "yazici_listesi", "disk_durumu", "bekleyen_yeniden_baslatma"},
      {"kaynak_kullanimi", "olay_gunlugu_ozeti", "posta_istemci_tani", "proxy_hosts_tani", "vpn_durumu"},
  };
  for (const auto& grup : gruplar) {
    std::string liste;
    for (const auto& k : grup) liste += (liste.empty() ? "" : ",") + k;
    SCOPED_TRACE(liste);
    const std::string oturum = relay.Istek(kod, "Bilgisayarınızın ayarlarını okuyacağız", liste, 120);
    ASSERT_FALSE(oturum.empty());
    const std::string onek = "sonuc kod=" + kod + " oturum=" + oturum;
    auto onay = ekran->Bekle(Tur::Onay);
    ASSERT_TRUE(onay) << durum();
    ekran->Tusla(*onay, {"Tab", "Return"});  // from "Reddet", which has the focus, to "Kabul et"
    ASSERT_TRUE(ekran->Bekle(Tur::Oturum)) << durum();

    for (const auto& k : grup) {
      SCOPED_TRACE(k);
      const std::string cevap = relay.Operator({"komut", oturum, k});
      std::smatch m;
      ASSERT_TRUE(std::regex_search(cevap, m, std::regex(R"(komut_id (\S+))"))) << cevap;
      // One record for the command: a finding, or a refusal of the command's own; never a command
      // this agent lacks or an internal failure.
      auto satir = izle->Bekle(std::regex(onek + " komut_id=" + m[1].str() + " ok=(true|false)[^\n]*\n"),
                               Akis::Cikti, 60s);
      ASSERT_TRUE(satir) << izle->Cikti() << durum();
      const std::string& s = satir->front();
      EXPECT_EQ(s.find("hata=desteklenmiyor"), std::string::npos) << s;
      EXPECT_EQ(s.find("hata=ic_hata"), std::string::npos) << s;
      EXPECT_EQ(s.find("hata=gecersiz_parametre"), std::string::npos) << s;
      if (s.find(" ok=true") != std::string::npos) {
        EXPECT_NE(s.find(" ozet="), std::string::npos) << s;
      }
    }
    EXPECT_EQ(relay.Operator({"kapat", oturum}).find("kapatildi"), 0u);
    EXPECT_TRUE(ekran->Kalmadi(Tur::Oturum)) << durum();
    ASSERT_TRUE(ekran->Bekle(Tur::Kod)) << "kod penceresi geri gelmedi; " << durum();
  }
  EXPECT_EQ(Durdur(*ajan), 0) << ajan->HataCiktisi();
}

}  // namespace
}  // namespace yorvel::uctan::gui
