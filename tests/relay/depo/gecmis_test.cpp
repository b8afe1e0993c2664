// The history of sessions: the core writes each step of a session down as it happens, both databases
// read it back alike (pages, a session whole, a screenshot), the SQLite recorder keeps screenshots as
// files named by their digest, a failing history never disturbs the
// road between operator and agent, and old results go after the set number of days.
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <functional>

#include "ortak/gecici_dizin.h"
#include "ortak/gunluk_yakalayici.h"
#include "protokol/base64.h"
#include "protokol/kripto.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/depo/depo_arkasi.h"
#include "relay/depo/saklama.h"
#include "relay/depo/sqlite_gecmis.h"
#include "temel/metin.h"

namespace yorvel::relay::test {
namespace {

using namespace std::chrono_literals;

// The eight-byte PNG signature followed by text, with its length given explicitly.
const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "ekran";

// SHA-256 of the data in Onaltilik form; the tests expect this as both the screenshot's file name
// and its recorded digest.
std::string Ozet(const std::string& veri) {
  std::array<std::uint8_t, 32> o{};
  EXPECT_TRUE(protokol::kripto::Sha256(veri, o));
  return Onaltilik(o);
}

std::string B64(const std::string& s) {
  return protokol::Base64Kodla(BaytGorunum(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
}

// The rows of a query, each row's columns joined by '|' (NULL as "-").
std::vector<std::string> Satirlar(SqliteGecmis& g, const char* sql) {
  // If prepare fails, s stays null and the loop is skipped, and sqlite3_finalize on null does
  // nothing.
  std::vector<std::string> sonuc;
  sqlite3_stmt* s = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(g.Veritabani().Ham(), sql, -1, &s, nullptr), SQLITE_OK) << sql;
  while (s != nullptr && sqlite3_step(s) == SQLITE_ROW) {
    std::string r;
    for (int i = 0; i < sqlite3_column_count(s); ++i) {
      const auto* m = sqlite3_column_text(s, i);
      // A '|' goes before every column but the first.
      r += (i ? "|" : "") + (m == nullptr ? std::string("-") : std::string(reinterpret_cast<const char*>(m)));
    }
    sonuc.push_back(r);
  }
  sqlite3_finalize(s);
  return sonuc;
}

// Returns the permission bits only, for comparison with 0600 and 0700.
unsigned Kip(const std::string& yol) {
  struct stat st {};
  EXPECT_EQ(::stat(yol.c_str(), &st), 0) << yol;
  return st.st_mode & 0777;
}

// A history in memory that notes each call, and fails every call while `bozuk` is set.
struct BellekGecmis : OturumGecmisi {
  std::vector<std::string> adimlar;
  bool bozuk = false;
  // While bozuk is set nothing is noted, so adimlar shows only the steps that succeeded.
  Hata not_(std::string adim) {
    if (bozuk) return Hata::Yeni("disk dolu");
    adimlar.push_back(std::move(adim));
    return {};
  }
  // Each override notes a short label; the test compares the whole sequence of labels.
  Hata IstekYaz(const GecmisIstek& i) override { return not_("istek " + i.kod + " " + i.metin); }
  Hata KararYaz(const std::string&, bool onay, const std::string&, std::chrono::system_clock::time_point) override {
    return not_(onay ? "kabul" : "ret");
  }
  Hata KomutYaz(const protokol::Komut& k, std::chrono::system_clock::time_point) override {
    return not_("komut " + k.KomutID + " " + k.Komut);
  }
  Hata SonucYaz(const protokol::Sonuc& s, std::chrono::system_clock::time_point) override {
    return not_("sonuc " + s.KomutID);
  }
  Hata BitisYaz(const std::string&, const std::string& neden, std::chrono::system_clock::time_point) override {
    return not_("bitis " + neden);
  }
};

// A fake clock, a captured log and a relay on a fresh state with an in-memory store; SetUp
// registers the agent and keeps its code.
class GecmisTest : public ::testing::Test {
 protected:
  std::shared_ptr<SahteSaat> saat_ = std::make_shared<SahteSaat>();
  yorvel::test::GunlukYakalayici log_;
  Relay relay_{RelayAyarlari{}, *YeniDurum(), std::make_shared<BellekDepo>(), log_.Ptr(), saat_};
  SahteAjan ajan_;
  std::string kod_;

  void SetUp() override { kod_ = ajan_.Kod(relay_); }

  // Request, acceptance, two commands and their results (the second a screenshot), and the
  // operator's close; what the agent was sent, by type.
  std::vector<std::string> Yol() {
    std::vector<std::string> giden;
    // Drains the agent's queue and keeps each message's type.
    auto topla = [&] {
      for (auto& m : ajan_.uc->Al()) giden.emplace_back(m->MesajTipi());
    };
    auto oturum = relay_.IstekGonder({kod_, "Yazıcı sorunu", {"sistem_bilgisi", "ekran_goruntusu"}, 60, kYonetici});
    EXPECT_TRUE(oturum.Tamam());
    if (!oturum) return giden;
    protokol::Karar karar;
    karar.OturumID = *oturum;
    karar.Onay = true;
    // The agent accepts, so the session can take commands.
    relay_.Geldi(ajan_.id, Paket(karar));
    for (const char* ad : {"sistem_bilgisi", "ekran_goruntusu"}) {
      protokol::Harita p;
      // Only the screenshot command carries a parameter, which the tests later expect back as
      // {"ekran":"birincil"}.
      if (std::string_view(ad) == "ekran_goruntusu") p["ekran"] = protokol::Deger(std::string("birincil"));
      auto komut = relay_.KomutGonder(kYonetici, *oturum, ad, p);
      EXPECT_TRUE(komut.Tamam());
      protokol::Sonuc s;
      s.OturumID = *oturum;
      // If the command failed, the id is left empty so the road still runs to its end.
      s.KomutID = komut ? *komut : "";
      s.Ok = true;
      s.Ozet = ad;
      if (std::string_view(ad) == "ekran_goruntusu") {
        s.EkranNo = 1;
        s.EkranSayisi = 1;
        s.VeriB64 = B64(kPng);
      }
      // Moving the clock 2 seconds before each result makes each command last 2 seconds and the
      // whole session 4.
      saat_->Ilerlet(2s);
      relay_.Geldi(ajan_.id, Paket(s));
    }
    // OturumKapat returns a Hata that is false on success; this close is recorded with the reason
    // "operator".
    EXPECT_FALSE(relay_.OturumKapat(kYonetici, *oturum));
    topla();
    // Waited on so that the history queries that follow see every step.
    relay_.YazilanlariBekle();
    return giden;
  }
};

// The session row has the pubkey set, no operator id ("-") and the commands as a JSON array, and
// lasts 4 seconds. The second result row starts with its command id, ok flag, digest and byte
// size. Its record keeps the summary, while the screenshot bytes go to a file named by the digest,
// with mode 0600 in a 0700 directory.
TEST_F(GecmisTest, OturumunHerAdimiSqliteaYazilirEkranDosyaOlarak) {
  yorvel::test::GeciciDizin dizin;
  const std::string ekranlar = dizin.Yol("ekranlar");
  auto g = SqliteGecmis::Ac(":memory:", ekranlar);
  ASSERT_TRUE(g.Tamam()) << g.hata().Metin();
  std::shared_ptr<SqliteGecmis> gecmis = std::move(*g);
  relay_.GecmisBagla(gecmis);
  Yol();

  auto oturumlar = Satirlar(*gecmis,
      "SELECT cihaz_kod, pubkey IS NOT NULL, operator_id, istek_metni, komutlar, sure_sn, karar, "
      "bitti - basladi, bitis_nedeni FROM oturumlar");
  EXPECT_EQ(oturumlar, std::vector<std::string>{kod_ + "|1|-|Yazıcı sorunu|[\"sistem_bilgisi\",\"ekran_goruntusu\"]|60|"
                                                       "kabul|4|operator"});
  EXPECT_EQ(Satirlar(*gecmis, "SELECT ad, parametreler, bitti - basladi, ok, hata_kodu FROM komutlar ORDER BY basladi"),
            (std::vector<std::string>{"sistem_bilgisi|{}|2|1|-", "ekran_goruntusu|{\"ekran\":\"birincil\"}|2|1|-"}));
  auto sonuclar = Satirlar(*gecmis, "SELECT komut_id, ok, ekran_ozeti, boyut, kayit FROM sonuclar ORDER BY zaman");
  ASSERT_EQ(sonuclar.size(), 2u);
  // The record column starts with "|{", so cutting there compares the fixed columns before it as
  // one string.
  EXPECT_EQ(sonuclar[1].substr(0, sonuclar[1].find("|{")),
            "k2|1|" + Ozet(kPng) + "|" + std::to_string(kPng.size()));
  EXPECT_NE(sonuclar[1].find("\"ozet\":\"ekran_goruntusu\""), std::string::npos) << sonuclar[1];
  EXPECT_EQ(sonuclar[1].find(B64(kPng)), std::string::npos);  // the bytes are in the file alone
  const std::string dosya = ekranlar + "/" + Ozet(kPng) + ".png";
  std::ifstream f(dosya, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), kPng);
  EXPECT_EQ(Kip(dosya), 0600u);
  EXPECT_EQ(Kip(ekranlar), 0700u);
}

// The road read back through the reader, over SQLite and PostgreSQL alike.
class IkiArkaGecmisTest : public GecmisTest, public ::testing::WithParamInterface<Arka> {
 protected:
  void SetUp() override {
    GecmisTest::SetUp();
    // A backend that cannot be opened, such as PostgreSQL without a server, skips the test with
    // the reason PgSunucu gives.
    if (!o.Ac(GetParam())) GTEST_SKIP() << PgSunucu::Neden();
  }
  DepoArkasi o;
};

// Three roads give three sessions, all from the same agent and with the same screenshot.
TEST_P(IkiArkaGecmisTest, YazilanYolSayfalarlaGeriOkunurVeSaklamaSuresiyleGider) {
  relay_.GecmisBagla(o.gecmis);
  for (int i = 0; i < 3; ++i) Yol();

  // Newest first, two to a page; the cursor carries on where the page ended.
  auto ilk = o.okuyucu->Oturumlar(kod_, "", 2, "");
  ASSERT_TAMAM(ilk);
  ASSERT_EQ(ilk->oturumlar.size(), 2u);
  ASSERT_TRUE(ilk->sonraki);
  auto son = o.okuyucu->Oturumlar(kod_, "", 2, *ilk->sonraki);
  ASSERT_TAMAM(son);
  ASSERT_EQ(son->oturumlar.size(), 1u);
  EXPECT_FALSE(son->sonraki);
  EXPECT_GT(ilk->oturumlar[1].istekZamani, son->oturumlar[0].istekZamani);
  // A cursor the reader did not issue is an error, not an empty page.
  EXPECT_HATALI(o.okuyucu->Oturumlar(kod_, "", 2, "x"));
  // None of the three sessions matches the second argument "mehmet", so the page is empty but not
  // an error.
  auto baskasi = o.okuyucu->Oturumlar(kod_, "mehmet", 2, "");
  ASSERT_TAMAM(baskasi);
  EXPECT_TRUE(baskasi->oturumlar.empty());

  // The newest session, read whole with its commands and results.
  auto a = o.okuyucu->Oturum(ilk->oturumlar[0].oturum);
  ASSERT_TAMAM(a);
  ASSERT_TRUE(a->has_value());
  const OturumAyrintisi& ayrinti = **a;
  EXPECT_EQ(ayrinti.oturum.metin, "Yazıcı sorunu");
  EXPECT_EQ(ayrinti.oturum.komutlar, (std::vector<std::string>{"sistem_bilgisi", "ekran_goruntusu"}));
  EXPECT_EQ(ayrinti.oturum.onay, true);
  EXPECT_EQ(ayrinti.oturum.bitisNedeni, "operator");
  ASSERT_EQ(ayrinti.komutlar.size(), 2u);
  EXPECT_EQ(ayrinti.komutlar[1].parametreler, "{\"ekran\":\"birincil\"}");
  ASSERT_EQ(ayrinti.sonuclar.size(), 2u);
  EXPECT_EQ(ayrinti.sonuclar[1].komut, "ekran_goruntusu");
  EXPECT_EQ(ayrinti.sonuclar[1].ekran, Ozet(kPng));
  EXPECT_EQ(ayrinti.sonuclar[1].boyut, static_cast<std::int64_t>(kPng.size()));
  EXPECT_EQ(ayrinti.sonuclar[1].kayit.find(B64(kPng)), std::string::npos);

  auto ekran = o.okuyucu->Ekran(Ozet(kPng));
  ASSERT_TAMAM(ekran);
  ASSERT_TRUE(ekran->has_value());
  EXPECT_EQ((*ekran)->png, kPng);
  // A path-like name is refused as an error, while an unknown digest is simply not found.
  EXPECT_HATALI(o.okuyucu->Ekran("../relay.db"));
  auto yok = o.okuyucu->Ekran(Ozet("baska"));
  ASSERT_TAMAM(yok);
  EXPECT_FALSE(yok->has_value());

  // Results past their days go, and with them the picture no result names.
  auto silinen = o.eskiler->EskileriSil(saat_->DuvarSimdi() + 24h);
  ASSERT_TAMAM(silinen);
  EXPECT_EQ(*silinen, 6u);
  auto gitti = o.okuyucu->Ekran(Ozet(kPng));
  ASSERT_TAMAM(gitti);
  EXPECT_FALSE(gitti->has_value());
}

// Each backend gets its own instance, named by ArkaAdi.
INSTANTIATE_TEST_SUITE_P(IkiVeritabani, IkiArkaGecmisTest, ::testing::Values(Arka::sqlite, Arka::pg), ArkaAdi);

// The SQLite recorder's answers to steps that do not fit the road; nothing it refuses is half
// written.
TEST(SqliteGecmisTest, YoldanSapanAdimlar) {
  // Each case gets a fresh in-memory database holding session o1 with command k1 started, and its
  // own screenshot directory e0, e1 and so on, named from the case's index. Whatever the step's
  // outcome, that directory must stay empty. In the second case the first close, at t, is the one
  // kept.
  yorvel::test::GeciciDizin dizin;
  const auto t = std::chrono::system_clock::time_point(1'800'000'000s);
  const struct {
    const char* ad;
    std::function<Hata(SqliteGecmis&)> adim;
    bool hata;
    const char* sorgu;
    std::vector<std::string> beklenen;
  } durumlar[] = {
      {"bilinmeyen komutun sonucu tutulur, komut satırı değişmez",
       [&](SqliteGecmis& g) {
         protokol::Sonuc s;
         s.OturumID = "o1";
         s.KomutID = "k99";
         s.Hata = "bilinmeyen";
         return g.SonucYaz(s, t);
       },
       false, "SELECT s.komut_id, s.hata_kodu, (SELECT count(*) FROM komutlar WHERE bitti IS NOT NULL) FROM sonuclar s",
       {"k99|bilinmeyen|0"}},
      {"ikinci bitiş reddedilir, ilki kalır",
       [&](SqliteGecmis& g) {
         EXPECT_FALSE(g.BitisYaz("o1", "tamam", t));
         return g.BitisYaz("o1", "zaman_asimi", t + 5s);
       },
       true, "SELECT bitis_nedeni, bitti FROM oturumlar", {"tamam|1800000000"}},
      {"bilinmeyen oturumun kararı", [&](SqliteGecmis& g) { return g.KararYaz("yok", true, "", t); }, true,
       "SELECT count(*) FROM oturumlar WHERE karar IS NOT NULL", {"0"}},
      {"bilinmeyen oturumun sonucu",
       [&](SqliteGecmis& g) {
         protokol::Sonuc s;
         s.OturumID = "yok";
         return g.SonucYaz(s, t);
       },
       true, "SELECT count(*) FROM sonuclar", {"0"}},
      {"çözülemeyen ekran görüntüsü: ne satır ne dosya",
       [&](SqliteGecmis& g) {
         protokol::Sonuc s;
         s.OturumID = "o1";
         s.KomutID = "k1";
         s.VeriB64 = "%%%";
         return g.SonucYaz(s, t);
       },
       true, "SELECT count(*), (SELECT count(*) FROM komutlar WHERE bitti IS NOT NULL) FROM sonuclar", {"0|0"}},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    const std::string ekranlar = dizin.Yol(std::string("e") + std::to_string(&d - durumlar));
    auto g = SqliteGecmis::Ac(":memory:", ekranlar);
    ASSERT_TRUE(g.Tamam()) << g.hata().Metin();
    ASSERT_FALSE((*g)->IstekYaz({"o1", "123456", "", "", "Destek", {"sistem_bilgisi"}, 60, t}));
    protokol::Komut k;
    k.OturumID = "o1";
    k.KomutID = "k1";
    k.Komut = "sistem_bilgisi";
    ASSERT_FALSE((*g)->KomutYaz(k, t));
    // Hata converts to true only on error, so this checks refusal or acceptance as each case
    // expects.
    EXPECT_EQ(static_cast<bool>(d.adim(**g)), d.hata);
    EXPECT_EQ(Satirlar(**g, d.sorgu), d.beklenen);
    EXPECT_TRUE(std::filesystem::is_empty(ekranlar));
  }
}

// A history that stops working halfway changes nothing the agent or the operator sees; each
// failed step is one error line.
TEST_F(GecmisTest, BozulanGecmisYoluBozmaz) {
  // The first road runs with no history bound and fixes what the agent was sent and how many
  // events one road adds. The in-memory history then sees the steps in order, as k3 and k4 because
  // the first road used k1 and k2. Once every write fails, the agent gets the same messages, a
  // road adds the same number of events, and each of the seven steps logs one error line.
  auto olaylar = [&] { return relay_.Olaylar().Oku(0, 0ms).olaylar.size(); };
  const auto bastaki = olaylar();
  auto yedek = Yol();  // with no history bound
  const auto yolBasina = olaylar() - bastaki;

  auto gecmis = std::make_shared<BellekGecmis>();
  relay_.GecmisBagla(gecmis);
  EXPECT_EQ(Yol(), yedek);
  EXPECT_EQ(gecmis->adimlar, (std::vector<std::string>{"istek " + kod_ + " Yazıcı sorunu", "kabul",
                                                       "komut k3 sistem_bilgisi", "sonuc k3",
                                                       "komut k4 ekran_goruntusu", "sonuc k4", "bitis operator"}));

  gecmis->bozuk = true;
  const auto oncesi = olaylar();
  EXPECT_EQ(Yol(), yedek);
  EXPECT_EQ(olaylar() - oncesi, yolBasina);
  std::size_t hatalar = 0;
  for (const std::string& s : log_.Satirlar()) hatalar += s.find("oturum geçmişi yazılamadı") != std::string::npos;
  EXPECT_EQ(hatalar, 7u);

  // A SQLite history whose table went away mid-road: the same.
  yorvel::test::GeciciDizin dizin;
  // With its sonuclar table dropped, the SQLite history cannot keep results, yet the road is
  // unchanged and the session row still gets its decision and close.
  auto g = SqliteGecmis::Ac(":memory:", dizin.Yol("ekranlar"));
  ASSERT_TRUE(g.Tamam());
  std::shared_ptr<SqliteGecmis> sqlite = std::move(*g);
  ASSERT_FALSE(sqlite->Veritabani().Calistir("DROP TABLE sonuclar"));
  relay_.GecmisBagla(sqlite);
  EXPECT_EQ(Yol(), yedek);
  EXPECT_EQ(Satirlar(*sqlite, "SELECT karar, bitis_nedeni FROM oturumlar"), std::vector<std::string>{"kabul|operator"});
}

// Results eski and ortak are written at t0, a second ortak and yeni twenty days later, with a
// partly written .png.yeni beside them. At t0+31 days, keeping 30 days puts the cutoff at t0+1
// day, so the sweep already run when Baslat returns removes both t0 results. Eski's file goes, and
// so does the .png.yeni leftover. Ortak's file stays because the later ortak result still names
// it.
TEST(SaklamaTest, EskiSonuclarVeDosyalariSaatleSilinir) {
  yorvel::test::GeciciDizin dizin;
  const std::string ekranlar = dizin.Yol("ekranlar");
  auto g = SqliteGecmis::Ac(":memory:", ekranlar);
  ASSERT_TRUE(g.Tamam()) << g.hata().Metin();
  std::shared_ptr<SqliteGecmis> gecmis = std::move(*g);
  auto saat = std::make_shared<SahteSaat>();
  const auto t0 = std::chrono::system_clock::time_point(1'800'000'000s);
  ASSERT_FALSE(gecmis->IstekYaz({"o1", "123456", "", "", "Destek", {"ekran_goruntusu"}, 60, t0}));
  auto sonuc = [&](const std::string& png, std::chrono::system_clock::time_point t) {
    protokol::Sonuc s;
    s.OturumID = "o1";
    s.KomutID = "k1";
    s.Ok = true;
    s.VeriB64 = B64(png);
    ASSERT_FALSE(gecmis->SonucYaz(s, t));
  };
  sonuc("eski", t0);
  sonuc("ortak", t0);
  sonuc("ortak", t0 + 20 * 24h);
  sonuc("yeni", t0 + 20 * 24h);
  { std::ofstream(ekranlar + "/" + Ozet("yarim") + ".png.yeni") << "yarim"; }  // a write cut short
  auto dosyalar = [&] {
    std::set<std::string> adlar;
    for (const auto& e : std::filesystem::directory_iterator(ekranlar)) adlar.insert(e.path().filename().string());
    return adlar;
  };

  saat->DuvarAyarla(t0 + 31 * 24h);
  yorvel::test::GunlukYakalayici log;
  auto supurge = SaklamaSupurgesi::Baslat(gecmis, std::chrono::days(30), saat, log.Ptr());
  EXPECT_EQ(Satirlar(*gecmis, "SELECT count(*) FROM sonuclar"), std::vector<std::string>{"2"});
  EXPECT_EQ(dosyalar(), (std::set<std::string>{Ozet("ortak") + ".png", Ozet("yeni") + ".png"}));

  saat->Ilerlet(20 * 24h);  // hourly sweeps on the way, during which the last results pass 30 days
  // At t0+51 days the cutoff is t0+21 days, past the last two results.
  EXPECT_EQ(Satirlar(*gecmis, "SELECT count(*) FROM sonuclar"), std::vector<std::string>{"0"});
  EXPECT_TRUE(dosyalar().empty());
  EXPECT_EQ(Satirlar(*gecmis, "SELECT count(*) FROM oturumlar"), std::vector<std::string>{"1"});  // history stays

  supurge.reset();  // a sweeper that went no longer runs
  sonuc("sonra", saat->DuvarSimdi() - 60 * 24h);
  saat->Ilerlet(2h);
  // The result dated sixty days back is still there two hours on, so no sweep ran after reset.
  EXPECT_EQ(Satirlar(*gecmis, "SELECT count(*) FROM sonuclar"), std::vector<std::string>{"1"});
}

}  // namespace
}  // namespace yorvel::relay::test
