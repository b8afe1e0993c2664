// The real vori-relay and its database: the state file of an earlier relay taken in on the first
// start (or refused whole, the relay not starting), a kill during a burst of registrations that
// leaves a database that opens, checks clean and holds every answered registration, and two relays
// (nodes) sharing one PostgreSQL database.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "gercek_relay.h"
#include "ortak/hata_eslesme.h"
#include "relay/cekirdek/kod.h"
#include "relay/depo/durum_dosyasi.h"
#include "relay/depo/pg.h"
#include "relay/depo/pg_sunucu.h"
#include "relay/depo/sqlite.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/depo/sqlite_gecmis.h"

namespace yorvel::relay::test {
namespace {

using namespace std::chrono_literals;

// The handshake with no expectations of its own, as the relay may die at any step: the code, or
// nothing.
std::string kayitDene(Istemci& c, const protokol::AnahtarCifti& a, const std::string& url) {
  c.Gonder(kayitMesaji(a));
  auto m = c.Oku();
  auto* meydan = dynamic_cast<protokol::Meydan*>(m.get());
  if (meydan == nullptr) return {};
  auto imza = protokol::Imzala(a.ozel, protokol::MeydanMesaji(*protokol::NonceCoz(meydan->Nonce),
                                                              *protokol::RelayHost(url), meydan->Zaman));
  protokol::Imza i;
  i.Imza = *imza;
  c.Gonder(i);
  auto cevap = c.Oku();
  auto* ok = dynamic_cast<protokol::KayitOk*>(cevap.get());
  return ok != nullptr ? ok->Kod : std::string();
}

class DepoSureciTest : public ::testing::Test {
 protected:
  yorvel::test::GeciciDizin gecici_{"relay-depo-sureci"};
  std::string veri_ = gecici_.Yol("veri");
  std::string Yol(const char* ad) const { return YolBirlestir(veri_, ad); }
  std::string Url(const RelaySureci& r) const { return "wss://127.0.0.1:" + r.port + "/vori/ws"; }
};

TEST_F(DepoSureciTest, EskiDurumDosyasiIlkAcilistaAktarilir) {
  ASSERT_FALSE(DizinHazirla(veri_));
  // A file as the earlier relay wrote it, one device without a last-seen date.
  const std::string bozuk = R"({"surum":1,"sir":"AAAA","cihazlar":[]})";
  ASSERT_FALSE(DosyaYazAtomik(Yol("durum.json"), bozuk, 0600));
  auto ret = yorvel::test::Calistir(
      {VORI_RELAY_YOLU, "--veri", veri_, "--dinle", "127.0.0.1:0", "--api", "127.0.0.1:0"}, {});
  EXPECT_EQ(ret.kod, 1);
  EXPECT_NE(ret.hata.find("vori-relay: relay: " + Yol("durum.json") + " aktarılamadı: relay: durum dosyası bozuk"),
            std::string::npos)
      << ret.hata;
  EXPECT_EQ(*DosyaOku(Yol("durum.json")), bozuk);

  Durum d = *YeniDurum();
  std::vector<protokol::AnahtarCifti> anahtarlar;
  for (int i = 0; i < 3; ++i) {
    anahtarlar.push_back(*protokol::AnahtarCiftiUret());
    std::string pub = protokol::PubkeyKodla(anahtarlar.back().genel);
    d.cihazlar[pub] = CihazKaydi{pub, KodTuret(d.sir, anahtarlar.back().genel), i == 0 ? "kasa" : "",
                                 i == 2 ? std::chrono::system_clock::time_point{} : std::chrono::system_clock::now()};
  }
  const std::string metin = DurumMetni(d);
  ASSERT_FALSE(DosyaYazAtomik(Yol("durum.json"), metin, 0600));
  {
    RelaySureci relay(veri_);
    ASSERT_FALSE(relay.port.empty());
    EXPECT_NE(relay.HataCiktisi().find("durum.json veritabanına aktarıldı"), std::string::npos) << relay.HataCiktisi();
    for (std::size_t i = 0; i < anahtarlar.size(); ++i) {
      Istemci c(relay.port, relay.ca);
      auto m = kayitOl(c, anahtarlar[i], anahtarlar[i], Url(relay));
      auto* ok = dynamic_cast<protokol::KayitOk*>(m.get());
      ASSERT_NE(ok, nullptr);
      EXPECT_EQ(ok->Kod, KodTuret(d.sir, anahtarlar[i].genel));
      EXPECT_EQ(ok->TakmaAd, i == 0 ? "kasa" : "");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Yol("durum.json")));
  EXPECT_EQ(*DosyaOku(Yol("durum.json.tasindi")), metin);
  // The next start opens the database alone; the codes stay.
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  Istemci c(relay.port, relay.ca);
  EXPECT_EQ(kodu(kayitOl(c, anahtarlar[1], anahtarlar[1], Url(relay))), KodTuret(d.sir, anahtarlar[1].genel));
}

TEST_F(DepoSureciTest, KayitYagmurundaOldurulenRelayinVeritabaniSaglam) {
  std::mutex kilit;
  std::vector<std::pair<std::string, std::string>> yanitlanan;  // public key, code
  std::string ca;
  {
    RelaySureci relay(veri_);
    ASSERT_FALSE(relay.port.empty());
    ca = relay.ca;
    std::atomic<bool> dur{false};
    std::vector<std::thread> iscilar;
    for (int t = 0; t < 4; ++t) {
      // Each from its own address, within the budget of one source.
      iscilar.emplace_back([&, t] {
        const std::string kaynak = "127.0.0." + std::to_string(2 + t);
        for (int i = 0; i < 15 && !dur; ++i) {
          try {
            auto a = *protokol::AnahtarCiftiUret();
            Istemci c(relay.port, relay.ca, kaynak);
            std::string kod = kayitDene(c, a, Url(relay));
            if (kod.empty()) return;
            std::lock_guard<std::mutex> k(kilit);
            yanitlanan.emplace_back(protokol::PubkeyKodla(a.genel), kod);
          } catch (const std::exception&) {
            return;  // the relay is gone
          }
        }
      });
    }
    for (int i = 0; i < 2000; ++i) {
      {
        std::lock_guard<std::mutex> k(kilit);
        if (yanitlanan.size() >= 25) break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    relay.Oldur();  // registrations are still under way
    dur = true;
    for (auto& t : iscilar) t.join();
  }
  ASSERT_GE(yanitlanan.size(), 25u);
  {
    auto db = sqlite::Veritabani::Ac(Yol("relay.db"));
    ASSERT_TRUE(db.Tamam()) << db.hata().Metin();
    EXPECT_EQ(*db->TekMetin("PRAGMA integrity_check"), "ok");
    auto s = db->Hazirla("SELECT kod FROM cihazlar WHERE pubkey = ?1");
    ASSERT_TRUE(s.Tamam()) << s.hata().Metin();
    for (const auto& [pub, kod] : yanitlanan) {
      s->Bagla(1, pub);
      auto satir = s->Adim();
      ASSERT_TRUE(satir.Tamam() && *satir) << "yanıtlanan kayıt yok: " << pub;
      EXPECT_EQ(s->Metin(0), kod);
      s->Sifirla();
    }
  }
  // And the relay starts on it again.
  RelaySureci relay(veri_);
  ASSERT_FALSE(relay.port.empty());
  EXPECT_EQ(relay.HataCiktisi().find("durum yoktu"), std::string::npos);
}

// The relay sweeps at start: a result past the default 30 days goes with its screenshot, a newer
// one stays; a session's own row stays.
TEST_F(DepoSureciTest, SaklamaSuresiniGecenSonucAcilistaSilinir) {
  ASSERT_FALSE(DizinHazirla(veri_));
  ASSERT_TRUE(SqliteDepo::Ac(Yol("relay.db")).Tamam());
  const auto simdi = std::chrono::system_clock::now();
  {
    auto g = SqliteGecmis::Ac(Yol("relay.db"), Yol(kEkranDizini));
    ASSERT_TRUE(g.Tamam()) << g.hata().Metin();
    ASSERT_FALSE((*g)->IstekYaz({"o1", "123456", "", "", "Destek", {"ekran_goruntusu"}, 60, simdi - 40 * 24h}));
    for (auto [veri, yas] : {std::pair{"eski", 40 * 24h}, std::pair{"yeni", 24h}}) {
      protokol::Sonuc s;
      s.OturumID = "o1";
      s.KomutID = "k1";
      s.Ok = true;
      s.VeriB64 = protokol::Base64Kodla(BaytGorunum(reinterpret_cast<const std::uint8_t*>(veri), 4));
      ASSERT_FALSE((*g)->SonucYaz(s, simdi - yas));
    }
  }
  auto dosyalar = [&] {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(Yol(kEkranDizini))) ++n;
    return n;
  };
  ASSERT_EQ(dosyalar(), 2u);
  {
    RelaySureci relay(veri_);
    ASSERT_FALSE(relay.port.empty());
  }
  EXPECT_EQ(dosyalar(), 1u);
  auto db = sqlite::Veritabani::Ac(Yol("relay.db"));
  ASSERT_TRUE(db.Tamam());
  EXPECT_EQ(*db->TekMetin("SELECT count(*) || '/' || (SELECT count(*) FROM oturumlar) FROM sonuclar"), "1/1");
}

// Two nodes with data folders of their own on one PostgreSQL database: a key has one code on both, an
// operator the host's command line made is there for both, each node is recorded by its name, and
// the address's password is never logged.
TEST_F(DepoSureciTest, IkiDugumBirPostgresqlVeritabaniniPaylasir) {
  PG_GEREKLI(pg);
  const std::string adres = pg->YeniVeritabani() + "&password=gizli-parola";
  auto ekle = calistir({VORI_RELAY_YOLU, "operator", "ekle", "ayse", "--rol", "yonetici", "--veri", Yol("a"),
                        "--veritabani", adres});
  ASSERT_EQ(ekle.first, 0) << ekle.second;
  {
    RelaySureci a(Yol("a"), {"--veritabani", adres, "--dugum", "dugum-a"});
    RelaySureci b(Yol("b"), {"--veritabani", adres, "--dugum", "dugum-b"});
    ASSERT_FALSE(a.port.empty() || b.port.empty());
    auto anahtar = protokol::AnahtarCiftiUret();
    ASSERT_TRUE(anahtar.Tamam());
    Istemci ia(a.port, a.ca), ib(b.port, b.ca);
    const std::string kod = kayitDene(ia, *anahtar, Url(a));
    EXPECT_FALSE(kod.empty());
    EXPECT_EQ(kayitDene(ib, *anahtar, Url(b)), kod);
    for (const RelaySureci* r : {&a, &b}) {
      EXPECT_NE(r->HataCiktisi().find("PostgreSQL"), std::string::npos) << r->HataCiktisi();
      EXPECT_EQ(r->HataCiktisi().find("gizli-parola"), std::string::npos) << r->HataCiktisi();
    }
  }
  auto liste = calistir({VORI_RELAY_YOLU, "operator", "listele", "--veri", Yol("b"), "--veritabani", adres});
  ASSERT_EQ(liste.first, 0);
  EXPECT_NE(liste.second.find("ayse\t"), std::string::npos) << liste.second;
  auto db = pg::Baglanti::Ac(adres);
  ASSERT_TAMAM(db);
  EXPECT_EQ(*db->TekMetin("SELECT string_agg(ad, ',' ORDER BY ad) FROM dugumler"), "dugum-a,dugum-b");
  // Without its node's name a relay on a shared database does not start.
  EXPECT_EQ(calistir({VORI_RELAY_YOLU, "--veri", Yol("c"), "--veritabani", adres}).first, 1);
}

}  // namespace
}  // namespace yorvel::relay::test
