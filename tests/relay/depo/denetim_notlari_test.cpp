// The audit records the core writes of a whole session into relay.db, chained so that the log's check
// passes, and written by the core's writer thread: a store that blocks holds up no registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "protokol/imza.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/depo/sqlite_depo.h"

namespace yorvel::relay::test {
namespace {

Relay YeniRelay(std::shared_ptr<SahteSaat> saat) {
  return Relay(RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(),
               std::make_shared<Gunlukcu>([](std::string_view) {}), std::move(saat));
}

TEST(DenetimNotlari, BirOturumunHerAdimiBirKezVeZincirSaglam) {
  yorvel::test::GeciciDizin dizin;
  const std::string yol = dizin.Yol("relay.db");
  auto saat = std::make_shared<SahteSaat>();
  auto yazici = SqliteDenetimYazicisi::Ac(yol, saat);
  ASSERT_TAMAM(yazici);
  {
    Relay relay = YeniRelay(saat);
    relay.DenetimBagla(std::move(*yazici));
    SahteAjan ajan;
    ajan.kaynak = "192.0.2.9";
    const std::string kod = ajan.Kod(relay);
    protokol::TakmaAd takma;
    takma.TakmaAd = "cicek42";
    relay.Geldi(ajan.id, Paket(takma));
    auto oturum = relay.IstekGonder({kod, "Yazıcı", {"sistem_bilgisi", "ekran_goruntusu"}, 90, kYonetici});
    ASSERT_TAMAM(oturum);
    protokol::Karar karar;
    karar.OturumID = *oturum;
    karar.Onay = true;
    relay.Geldi(ajan.id, Paket(karar));
    for (const char* ad : {"sistem_bilgisi", "ekran_goruntusu"}) {
      protokol::Harita p;
      if (std::string_view(ad) == "ekran_goruntusu") p["ekran"] = protokol::Deger(std::string("birincil"));
      auto kid = relay.KomutGonder(kYonetici, *oturum, ad, p);
      ASSERT_TAMAM(kid);
      protokol::Sonuc s;
      s.OturumID = *oturum;
      s.KomutID = *kid;
      s.Ok = std::string_view(ad) == "sistem_bilgisi";
      s.Hata = s.Ok ? "" : "erisim_yok";
      s.Ozet = std::string(200, 'g');  // the body is never copied into the log
      relay.Geldi(ajan.id, Paket(s));
    }
    ASSERT_FALSE(relay.OturumKapat(kYonetici, *oturum));
    // The relay's end writes what is still queued.
  }
  auto depo = SqliteDepo::Ac(yol);
  ASSERT_TAMAM(depo);
  SqliteDenetimDeposu kayitlar((*depo)->Veritabani());
  std::vector<std::string> gorulen;
  ASSERT_FALSE(kayitlar.Oku([&](const denetim::DenetimKaydi& k) {
    std::string s = k.eylem + "|" + k.operatorAdi + "|" + k.adres + "|" + (k.cihaz.empty() ? "-" : "cihaz");
    for (const auto& [ad, deger] : k.ayrintilar) {
      EXPECT_EQ(deger.find(std::string(200, 'g')), std::string::npos) << k.eylem;
      // Sizes depend on the encoding; that they are there is what matters.
      s += " " + ad + "=" + (ad == "boyut" ? (std::stoul(deger) > 200 ? "N" : deger) : deger);
    }
    gorulen.push_back(s);
    return Hata();
  }));
  EXPECT_EQ(gorulen, (std::vector<std::string>{
      "cihaz-ilk-goruldu|sistem|192.0.2.9|cihaz ad=PC-1 platform=windows surum=1.0.0",
      "takma-ad-degisti|sistem|192.0.2.9|cihaz eski= yeni=cicek42",
      "istek-gonderildi|ayse|10.0.0.5|cihaz komutlar=sistem_bilgisi,ekran_goruntusu metin=Yazıcı sure=90",
      "karar|ayse|192.0.2.9|cihaz neden= onay=evet",
      "komut-gonderildi|ayse|10.0.0.5|cihaz komut=sistem_bilgisi komut_id=k1 parametreler={}",
      "sonuc|ayse|192.0.2.9|cihaz boyut=N durum=ok komut_id=k1",
      "komut-gonderildi|ayse|10.0.0.5|cihaz komut=ekran_goruntusu komut_id=k2 parametreler={\"ekran\":\"birincil\"}",
      "sonuc|ayse|192.0.2.9|cihaz boyut=N durum=hata hata_kodu=erisim_yok komut_id=k2",
      "oturum-bitti|ayse|10.0.0.5|cihaz neden=operator",
  }));
  auto dogrulama = denetim::ZinciriDogrula(kayitlar);
  ASSERT_TAMAM(dogrulama);
  EXPECT_FALSE(dogrulama->kirilma.has_value());
  EXPECT_EQ(dogrulama->kayitSayisi, gorulen.size());
}

// Under the old design the store was written under the core's lock: the second registration would
// wait for the blocked write forever.
TEST(DenetimNotlari, TakilanYazmaKayitlariBekletmez) {
  auto saat = std::make_shared<SahteSaat>();
  Relay relay = YeniRelay(saat);
  auto denetim = std::make_shared<BellekDenetim>();
  relay.DenetimBagla(denetim);
  denetim->Tut(true);
  SahteAjan ilk, ikinci;
  const std::string kod = ilk.Kod(relay);  // its "first seen" note now blocks the writer
  const std::string kod2 = ikinci.Kod(relay);
  EXPECT_FALSE(kod2.empty());
  EXPECT_TAMAM(relay.IstekGonder({kod2, "Destek", {"sistem_bilgisi"}, 60, kYonetici}));
  EXPECT_EQ(relay.Cihazlar().size(), 2u);
  denetim->Tut(false);
  relay.YazilanlariBekle();
  std::vector<std::string> eylemler;
  for (const DenetimNotu& n : denetim->notlar) eylemler.push_back(n.eylem + " " + n.cihaz);
  EXPECT_EQ(eylemler, (std::vector<std::string>{"cihaz-ilk-goruldu " + kod, "cihaz-ilk-goruldu " + kod2,
                                                "istek-gonderildi " + kod2}));
}

}  // namespace
}  // namespace yorvel::relay::test
