// Several relays (nodes) on one PostgreSQL database: each other's codes and aliases are guarded by
// the database (a collision is the core's "cakisma", a taken alias "dolu"), the audit chain stays
// one chain when nodes append at once, a connection the server dropped comes back, and what the
// server would take differently from what was sent is refused.
#include <gtest/gtest.h>

#include <thread>

#include "ortak/hata_eslesme.h"
#include "relay/cekirdek/kod.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/pg_denetim.h"
#include "relay/depo/pg_depo.h"
#include "relay/depo/pg_gecmis.h"
#include "relay/depo/pg_hesap.h"
#include "relay/depo/pg_sunucu.h"

namespace yorvel::relay::test {
namespace {

std::unique_ptr<PgDepo> depoAc(const std::string& adres) {
  auto d = PgDepo::Ac(adres);
  EXPECT_TAMAM(d);
  return d ? std::move(*d) : nullptr;
}

struct Dugum {
  std::shared_ptr<PgDepo> depo;
  std::unique_ptr<Relay> relay;
};

Dugum dugumAc(const std::string& adres, const std::shared_ptr<SahteSaat>& saat) {
  Dugum d{depoAc(adres), nullptr};
  if (!d.depo) return d;
  auto durum = d.depo->Yukle();
  EXPECT_TAMAM(durum);
  if (durum) {
    d.relay = std::make_unique<Relay>(RelayAyarlari{}, std::move(*durum), d.depo,
                                      std::make_shared<Gunlukcu>([](std::string_view) {}), saat);
  }
  return d;
}

std::unique_ptr<protokol::TakmaAdSonuc> takmaAdIste(SahteAjan& ajan, Relay& r, const std::string& ad) {
  protokol::TakmaAd t;
  t.TakmaAd = ad;
  r.Geldi(ajan.id, Paket(t));
  return ajan.uc->Tek<protokol::TakmaAdSonuc>();
}

TEST(PgDugumlerTest, IkiCekirdekBirbirininKodVeTakmaAdiniGorur) {
  PG_GEREKLI(pg);
  const std::string adres = pg->YeniVeritabani();
  auto saat = std::make_shared<SahteSaat>();
  // Both nodes load the state before either registers anything: neither knows the other's devices
  // but through the database.
  Dugum a = dugumAc(adres, saat), b = dugumAc(adres, saat);
  ASSERT_TRUE(a.relay && b.relay);

  SahteAjan ajan, baska, yabanci;
  const std::string kod = ajan.Kod(*a.relay);
  ASSERT_FALSE(kod.empty());
  auto ok = takmaAdIste(ajan, *a.relay, "masa");
  ASSERT_NE(ok, nullptr);
  EXPECT_TRUE(ok->Ok);

  // The same key on the other node keeps its code and alias; another alias there is refused as
  // taken when the first node holds it.
  auto m1 = ajan.KayitOl(*b.relay);
  auto* tekrar = dynamic_cast<protokol::KayitOk*>(m1.get());
  ASSERT_NE(tekrar, nullptr);
  EXPECT_EQ(tekrar->Kod, kod);
  EXPECT_EQ(tekrar->TakmaAd, "masa");
  ASSERT_FALSE(baska.Kod(*b.relay).empty());
  auto dolu = takmaAdIste(baska, *b.relay, "Masa");
  ASSERT_NE(dolu, nullptr);
  EXPECT_FALSE(dolu->Ok);
  EXPECT_EQ(dolu->Neden, "dolu");
  EXPECT_EQ(dolu->TakmaAd, "");

  // A code that node A holds for one key is refused to another key on node B, as one node refuses it.
  Durum ortak = *a.depo->Yukle();
  ASSERT_TAMAM(a.depo->CihazYaz(CihazKaydi{"baska-anahtar", KodTuret(ortak.sir, yabanci.anahtar.genel), ""}));
  auto m = yabanci.KayitOl(*b.relay);
  auto* hata = dynamic_cast<protokol::KayitHata*>(m.get());
  ASSERT_NE(hata, nullptr);
  EXPECT_EQ(hata->Neden, "cakisma");
  EXPECT_TRUE(yabanci.uc->Kapandi());
  auto durum = b.depo->Yukle();
  ASSERT_TAMAM(durum);
  EXPECT_EQ(durum->cihazlar.count(yabanci.Pubkey()), 0u);
  EXPECT_EQ(durum->cihazlar.size(), 3u);
}

TEST(PgDugumlerTest, AyniAndaYazanDugumlerDenetimZinciriniBozmaz) {
  PG_GEREKLI(pg);
  const std::string adres = pg->YeniVeritabani();
  auto hesapDepo = depoAc(adres);
  ASSERT_NE(hesapDepo, nullptr);
  auto saat = std::make_shared<SahteSaat>();
  PgOperatorDeposu ops(hesapDepo->Baglanti(), [] { return Beklenen<Baytlar>(Baytlar(32, 7)); }, saat);
  constexpr int kNot = 40;
  std::vector<std::thread> yazanlar;
  for (int y = 0; y < 2; ++y) {
    auto yazici = PgDenetimYazicisi::Ac(adres, saat);
    ASSERT_TAMAM(yazici);
    yazanlar.emplace_back([y, yazici = std::shared_ptr<PgDenetimYazicisi>(std::move(*yazici))] {
      for (int i = 0; i < kNot; ++i) {
        DenetimNotu n;
        n.eylem = "deneme";
        n.konu = std::to_string(y) + "/" + std::to_string(i);
        EXPECT_TAMAM(yazici->Yaz(n));
      }
    });
  }
  // An operator change appends to the same chain from a third connection meanwhile.
  for (int i = 0; i < 10; ++i) {
    EXPECT_TAMAM(ops.Ekle({"op" + std::to_string(i), "", hesap::Rol::teknisyen, "$x", std::nullopt, std::nullopt},
                          "sistem"));
  }
  for (auto& t : yazanlar) t.join();
  auto okuyucu = PgDenetimOkuyucuAc(adres);
  ASSERT_TAMAM(okuyucu);
  auto v = denetim::ZinciriDogrula(**okuyucu);
  ASSERT_TAMAM(v);
  EXPECT_EQ(v->kayitSayisi, 2u * kNot + 10);
  EXPECT_FALSE(v->kirilma);
}

TEST(PgBaglantiTest, KopanBaglantiSonrakiCagridaGeriGelir) {
  PG_GEREKLI(pg);
  const std::string adres = pg->YeniVeritabani();
  const std::string db = adres.substr(std::string("postgresql:///").size(), adres.find('?') - 14);
  auto depo = depoAc(adres);
  ASSERT_NE(depo, nullptr);
  auto gecmis = PgGecmis::Ac(adres);
  ASSERT_TAMAM(gecmis);
  ASSERT_TAMAM(depo->Yukle());
  auto kes = [&] {
    // Waits until every connection to the test's database is gone.
    EXPECT_TAMAM(pg->Calistir("SELECT pg_terminate_backend(pid, 5000) FROM pg_stat_activity WHERE datname = '" +
                              db + "' AND pid <> pg_backend_pid()"));
  };
  struct Adim {
    const char* ne;
    std::function<Hata(int)> yap;
  };
  const Adim adimlar[] = {
      {"cihaz", [&](int i) { return depo->CihazYaz(CihazKaydi{"p" + std::to_string(i), std::to_string(100000 + i), ""}); }},
      {"gecmis",
       [&](int i) {
         return (*gecmis)->IstekYaz({"o" + std::to_string(i), "123456", "", "", "metin", {}, 60, {}});
       }},
  };
  for (const Adim& adim : adimlar) ASSERT_TAMAM(adim.yap(0)) << adim.ne;
  kes();
  for (const Adim& adim : adimlar) {
    EXPECT_HATALI(adim.yap(1)) << adim.ne;  // the loss is told to the caller
    EXPECT_TAMAM(adim.yap(2)) << adim.ne;   // and the next call is served again
  }
  auto durum = depo->Yukle();
  ASSERT_TAMAM(durum);
  EXPECT_EQ(durum->cihazlar.count("p2"), 1u);
  auto oturum = (*gecmis)->Oturum("o2");
  ASSERT_TAMAM(oturum);
  EXPECT_TRUE(oturum->has_value());
}

// A text the server would cut at a NUL byte is refused whole, not stored cut.
TEST(PgBaglantiTest, NulIcerenMetinKesilmezReddedilir) {
  PG_GEREKLI(pg);
  auto depo = depoAc(pg->YeniVeritabani());
  ASSERT_NE(depo, nullptr);
  ASSERT_TAMAM(depo->Yukle());
  const CihazBeyani beyan{std::string("PC\0gizli", 8), "windows", "1.0", std::nullopt, false, ""};
  EXPECT_HATALI(depo->CihazYaz(CihazKaydi{"anahtar", "123456", ""}, &beyan));
  auto okunan = depo->Beyan("anahtar");
  ASSERT_TAMAM(okunan);
  EXPECT_FALSE(okunan->has_value());
}

TEST(PgAdresTest, AdresOzetiParolayiGostermez) {
  struct Durum {
    const char* adres;
    const char* ozet;
  };
  const Durum durumlar[] = {
      {"postgresql://relay:gizli-parola@db.example:5433/vori", "host=db.example port=5433 veritabani=vori"},
      {"postgresql:///vori?host=/run/pg&user=relay&password=gizli-parola", "host=/run/pg veritabani=vori"},
      {"postgresql://[::1", "okunamayan adres"},
  };
  for (const Durum& d : durumlar) {
    const std::string ozet = pg::AdresOzeti(d.adres);
    EXPECT_EQ(ozet, d.ozet) << d.adres;
    EXPECT_EQ(ozet.find("gizli-parola"), std::string::npos);
  }
  EXPECT_HATALI(pg::Baglanti::Ac("host=/tmp dbname=x"));  // only the URI form is taken
}

}  // namespace
}  // namespace yorvel::relay::test
