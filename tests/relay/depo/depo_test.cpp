// The relay's storage: the state in SQLite and PostgreSQL alike (restarts keep codes, aliases and what devices said of
// themselves; a change touches one row), the schema's migrations, and the import of an earlier
// relay's durum.json, whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "protokol/base64.h"
#include "relay/cekirdek/kod.h"
#include "relay/cekirdek/sahte_ajan.h"
#include "relay/depo/depo_arkasi.h"
#include "relay/depo/veri_dizini.h"
#include "relay/depo/durum_dosyasi.h"
#include "relay/depo/sema.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/depo/tasima.h"

namespace yorvel::relay::test {
namespace {

using Zaman = std::chrono::system_clock::time_point;

// Each call gives a separate, empty in-memory database with the relay's schema, or null with a
// failed expectation if it cannot open.
std::unique_ptr<SqliteDepo> bellekDepo() {
  auto d = SqliteDepo::Ac(":memory:");
  EXPECT_TAMAM(d);
  return d ? std::move(*d) : nullptr;
}

// The relay is built on the loaded state and on the same store, so its changes are written back
// there. A failed load gives null.
std::unique_ptr<Relay> relayAc(const std::shared_ptr<DurumDeposu>& depo, std::shared_ptr<SahteSaat> saat) {
  auto d = depo->Yukle();
  EXPECT_TAMAM(d);
  if (!d) return nullptr;
  return std::make_unique<Relay>(RelayAyarlari{}, std::move(*d), depo,
                                 std::make_shared<Gunlukcu>([](std::string_view) {}), std::move(saat));
}

// The first column of the first row as a number; -1 when the query fails or returns no text.
std::int64_t sayi(SqliteDepo& depo, const char* sql) {
  auto s = depo.Veritabani().TekMetin(sql);
  EXPECT_TAMAM(s);
  return s && !s->empty() ? std::stoll(*s) : -1;
}

// The device state, alike over SQLite and PostgreSQL.
using DurumDeposuTest = IkiArkaTest;

// Two relay lifetimes share one store. In the first, two agents register and the first one takes
// the alias "Yardım Masası". The second runs 48 hours later, with the agent reporting a new name.
// It must give the same code and the alias normalized to "yardimmasasi", and keep the new
// self-description. It must also keep the first run's first-seen time and store last-seen
// truncated to seconds.
TEST_P(DurumDeposuTest, YenidenAcilistaKodTakmaAdVeBeyanKalir) {
  std::shared_ptr<DurumDeposu> depo = o.durum;
  auto saat = std::make_shared<SahteSaat>();
  SahteAjan ajan, baska;
  std::string kod;
  const Zaman ilk = saat->DuvarSimdi();
  {
    bool yeni = false;
    ASSERT_TAMAM(depo->Yukle(&yeni));
    EXPECT_TRUE(yeni);  // the first load made the secret and kept it
    auto relay = relayAc(depo, saat);
    ASSERT_NE(relay, nullptr);
    kod = ajan.Kod(*relay);
    baska.Kod(*relay);
    protokol::TakmaAd t;
    t.TakmaAd = "Yardım Masası";
    relay->Geldi(ajan.id, Paket(t));
    auto s = ajan.uc->Tek<protokol::TakmaAdSonuc>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->Ok);
  }
  // yeni starts true, so the check shows Yukle cleared it for a store that already holds its
  // secret.
  bool yeni = true;
  ASSERT_TAMAM(depo->Yukle(&yeni));
  EXPECT_FALSE(yeni);
  saat->Ilerlet(std::chrono::hours(48));
  ajan.ad = "PC-YENI";
  auto relay = relayAc(depo, saat);
  ASSERT_NE(relay, nullptr);
  auto m = ajan.KayitOl(*relay);
  auto* ok = dynamic_cast<protokol::KayitOk*>(m.get());
  ASSERT_NE(ok, nullptr);
  EXPECT_EQ(ok->Kod, kod);
  EXPECT_EQ(ok->TakmaAd, "yardimmasasi");
  // What the device says of itself now is kept; its first registration's date stays.
  auto beyan = o.beyan(ajan.Pubkey());
  ASSERT_TAMAM(beyan);
  ASSERT_TRUE(beyan->has_value());
  EXPECT_EQ((*beyan)->ad, "PC-YENI");
  EXPECT_EQ((*beyan)->platform, "windows");
  EXPECT_EQ((*beyan)->yetenekler, ajan.KayitMesaji().Yetenekler);
  // ilk_gorulme is kept as whole seconds since the epoch and must match the first run's clock, not
  // the later one.
  EXPECT_EQ(o.Sayi("SELECT ilk_gorulme FROM cihazlar WHERE pubkey = '" + ajan.Pubkey() + "'"),
            std::chrono::duration_cast<std::chrono::seconds>(ilk.time_since_epoch()).count());
  auto durum = depo->Yukle();
  ASSERT_TAMAM(durum);
  EXPECT_EQ(durum->cihazlar.at(ajan.Pubkey()).sonGorulme,
            std::chrono::time_point_cast<std::chrono::seconds>(saat->DuvarSimdi()));
  // The alias is still taken after the restart.
  baska.Kod(*relay);
  protokol::TakmaAd t;
  t.TakmaAd = "yardimmasasi";
  relay->Geldi(baska.id, Paket(t));
  auto s = baska.uc->Tek<protokol::TakmaAdSonuc>();
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Neden, "dolu");
  EXPECT_EQ(o.Sayi("SELECT count(*) FROM cihazlar"), 2);
}

// Input is bound, never spliced into SQL: quotes and SQL in every text go in and come out as they
// are.
TEST_P(DurumDeposuTest, MetinlerSqlOlarakOkunmaz) {
  // One hostile string fills every field, the key included. Each field must read back unchanged,
  // and the delete must leave the table empty.
  auto& depo = o.durum;
  ASSERT_TAMAM(depo->Yukle());
  const std::string kotu = "x'); DROP TABLE cihazlar; --\"";
  CihazBeyani b{kotu, kotu, kotu, std::vector<std::string>{kotu}, true, kotu};
  ASSERT_FALSE(depo->CihazYaz(CihazKaydi{kotu, "123456", "", Zaman(std::chrono::seconds(5))}, &b));
  // A change without the device's words (an alias) keeps them.
  ASSERT_FALSE(depo->CihazYaz(CihazKaydi{kotu, "123456", "takma", Zaman(std::chrono::seconds(6))}));
  auto okunan = o.beyan(kotu);
  ASSERT_TAMAM(okunan);
  ASSERT_TRUE(okunan->has_value());
  EXPECT_EQ((*okunan)->ad, kotu);
  EXPECT_EQ((*okunan)->yetenekler, b.yetenekler);
  EXPECT_TRUE((*okunan)->ui);
  // The alias write took effect, and the description from the first write is still there, as read
  // above.
  EXPECT_EQ(depo->Yukle()->cihazlar.at(kotu).takmaAd, "takma");
  ASSERT_FALSE(depo->CihazSil(kotu));
  EXPECT_EQ(o.Sayi("SELECT count(*) FROM cihazlar"), 0);
}

// Each DurumDeposuTest runs once on SQLite and once on PostgreSQL, named by ArkaAdi; the
// PostgreSQL runs skip without a server.
INSTANTIATE_TEST_SUITE_P(IkiVeritabani, DurumDeposuTest, testing::Values(Arka::sqlite, Arka::pg), ArkaAdi);

// Each case runs its migration lists in order on a fresh in-memory database. It then checks the
// last result, the highest recorded version and the user tables left. The half-broken migration 2
// creates b and c before failing, yet neither table remains and the version stays 1. A list older
// than the database's version 3 is refused and changes nothing.
TEST(SemaTest, GocmelerBirKezVeButunOlarakUygulanir) {
  const Gocme iyi[] = {{1, "CREATE TABLE a (x INTEGER)"}, {2, "CREATE TABLE b (y INTEGER)"}};
  const Gocme yarim[] = {{1, "CREATE TABLE a (x INTEGER)"},
                         {2, "CREATE TABLE b (y INTEGER); CREATE TABLE c (z INTEGER); bozuk sql"}};
  const Gocme sonraki[] = {{1, "CREATE TABLE a (x INTEGER)"},
                           {2, "CREATE TABLE b (y INTEGER)"},
                           {3, "ALTER TABLE a ADD COLUMN w TEXT"}};
  const struct {
    const char* ad;
    std::vector<std::span<const Gocme>> sira;  // run one after the other on one database
    bool sonuTamam;
    int surum;             // the latest recorded version afterwards
    const char* tablolar;  // the user tables afterwards, by name
  } durumlar[] = {
      {"boş veritabanı", {iyi}, true, 2, "a,b"},
      {"ikinci açılış bir şey yapmaz", {iyi, iyi}, true, 2, "a,b"},
      {"yeni sürüm yalnız yenisini uygular", {iyi, sonraki}, true, 3, "a,b"},
      {"bozuk göçme geri alınır, öncekiler kalır", {yarim}, false, 1, "a"},
      {"daha yeni relay'in veritabanı reddedilir", {sonraki, iyi}, false, 3, "a,b"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    auto db = sqlite::Veritabani::Ac(":memory:");
    ASSERT_TAMAM(db);
    Hata son;
    // Only the last call's result is kept and compared.
    for (auto g : d.sira) son = SemaGuncelle(*db, g);
    EXPECT_EQ(!son, d.sonuTamam) << son.Metin();
    EXPECT_EQ(*db->TekMetin("SELECT max(surum) FROM sema_surumleri"), std::to_string(d.surum));
    EXPECT_EQ(*db->TekMetin("SELECT group_concat(name) FROM (SELECT name FROM sqlite_schema WHERE type = 'table' "
                            "AND name <> 'sema_surumleri' ORDER BY name)"),
              d.tablolar);
  }
  // The relay's own schema applies to an empty database, and the audit records cannot be changed.
  auto depo = bellekDepo();
  ASSERT_NE(depo, nullptr);
  auto& db = depo->Veritabani();
  EXPECT_EQ(sayi(*depo, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name IN ('cihazlar', "
                        "'oturumlar', 'komutlar', 'sonuclar', 'operatorler', 'jetonlar', 'denetim_kayitlari')"),
            7);
  // The insert is accepted, while UPDATE and DELETE on the audit table each return an error.
  ASSERT_FALSE(db.Calistir("INSERT INTO denetim_kayitlari VALUES (1, 0, 'sistem', '', 'e', 'k', '', '{}', x'00', "
                           "x'00')"));
  EXPECT_TRUE(db.Calistir("UPDATE denetim_kayitlari SET eylem = 'x'"));
  EXPECT_TRUE(db.Calistir("DELETE FROM denetim_kayitlari"));
}

// Each test gets a fresh data folder. Yaz writes the old state file byte for byte. Oku gives a
// file's text, or "(yok)" when the file is missing or cannot be read.
class TasimaTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(DizinHazirla(veri_)); }
  std::string Yol(const char* ad) const { return YolBirlestir(veri_, ad); }
  void Yaz(const std::string& icerik) { std::ofstream(Yol(kEskiDurumAdi), std::ios::binary) << icerik; }
  std::string Oku(const char* ad) const {
    auto o = DosyaOku(Yol(ad));
    return o && o->has_value() ? **o : std::string("(yok)");
  }

  yorvel::test::GeciciDizin gecici_{"relay-depo"};
  std::string veri_ = gecici_.Yol("veri");
  Durum taze_ = *YeniDurum();
  SahteAjan a_, b_;
  const Zaman simdi_ = std::chrono::system_clock::from_time_t(1900000000);
};

TEST_F(TasimaTest, EskiDurumBirKezVeButunOlarakAktarilir) {
  taze_.cihazlar[a_.Pubkey()] = CihazKaydi{a_.Pubkey(), KodTuret(taze_.sir, a_.anahtar.genel), "kasa",
                                           std::chrono::system_clock::from_time_t(1800000000)};
  taze_.cihazlar[b_.Pubkey()] = CihazKaydi{b_.Pubkey(), KodTuret(taze_.sir, b_.anahtar.genel), "", {}};
  const std::string metin = DurumMetni(taze_);
  Yaz(metin);
  {
    auto acilan = DepoyuAc(veri_, simdi_);
    ASSERT_TAMAM(acilan);
    EXPECT_EQ(acilan->aktarilan, std::optional<std::size_t>(2));
    EXPECT_FALSE(acilan->yeni);
    EXPECT_EQ(acilan->durum.sir, taze_.sir);
    const CihazKaydi& a = acilan->durum.cihazlar.at(a_.Pubkey());
    EXPECT_EQ(a.kod, taze_.cihazlar.at(a_.Pubkey()).kod);
    EXPECT_EQ(a.takmaAd, "kasa");
    EXPECT_EQ(a.sonGorulme, std::chrono::system_clock::from_time_t(1800000000));
    EXPECT_EQ(acilan->durum.cihazlar.at(b_.Pubkey()).sonGorulme, simdi_);  // not kept: counted from the import
  }
  EXPECT_EQ(Oku(kEskiDurumAdi), "(yok)");
  EXPECT_EQ(Oku(kTasinanDurumAdi), metin);
  EXPECT_EQ(std::filesystem::status(Yol(kVeritabaniAdi)).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  // The next start finds nothing to import.
  auto tekrar = DepoyuAc(veri_, simdi_);
  ASSERT_TAMAM(tekrar);
  EXPECT_FALSE(tekrar->aktarilan.has_value());
  EXPECT_EQ(tekrar->durum.cihazlar.size(), 2u);

  // An import whose rename did not happen is finished; any other durum.json beside a kept state is
  // refused and left alone.
  tekrar->depo.reset();
  // The database is closed first. Renaming the moved file back mimics an import that stopped
  // before its rename, and the next open completes that rename.
  std::filesystem::rename(Yol(kTasinanDurumAdi), Yol(kEskiDurumAdi));
  ASSERT_TAMAM(DepoyuAc(veri_, simdi_));
  EXPECT_EQ(Oku(kTasinanDurumAdi), metin);
  EXPECT_EQ(Oku(kEskiDurumAdi), "(yok)");
  // A different state next to a database that already holds one is refused, and the file is left
  // as written.
  const std::string baska = DurumMetni(*YeniDurum());
  Yaz(baska);
  auto ret = DepoyuAc(veri_, simdi_);
  ASSERT_HATALI(ret);
  EXPECT_NE(ret.hata().Metin().find("zaten bir durum tutuyor"), std::string::npos) << ret.hata().Metin();
  EXPECT_EQ(Oku(kEskiDurumAdi), baska);
}

// A file that is damaged in any way, or an import that fails half-way (the database refusing the
// second device), leaves durum.json as it was and the database without a state.
TEST_F(TasimaTest, BozukVeYarimKalanAktarimHicbirSeyYazmaz) {
  // The secret, key and code are built to match, so in each case only the one thing it names is
  // wrong.
  const std::string pub = a_.Pubkey();
  const std::string sir = protokol::Base64Kodla(taze_.sir);
  const std::string kod = KodTuret(taze_.sir, a_.anahtar.genel);
  auto cihaz = [&](const std::string& p, const std::string& k, const std::string& ad) {
    return R"({"pubkey":")" + p + R"(","kod":")" + k + R"(","takma_ad":")" + ad + R"("})";
  };
  auto belge = [&](const std::string& cihazlar) {
    return R"({"surum":1,"sir":")" + sir + R"(","cihazlar":[)" + cihazlar + "]}";
  };
  // Whichever of two fixed codes differs from the derived code, so the code surely does not match
  // the key.
  const std::string baskaKod = kod == "000000" ? "000001" : "000000";
  // ikisi is valid on its own. Only the trigger, which aborts an insert once one device row
  // exists, makes the second device fail mid-import.
  const std::string ikisi =
      belge(cihaz(pub, kod, "") + "," + cihaz(b_.Pubkey(), KodTuret(taze_.sir, b_.anahtar.genel), "ikinci"));
  const struct {
    const char* ad;
    std::string icerik;
    const char* tetikleyici;  // SQL run on the database before the import, or nullptr
  } durumlar[] = {
      {"yarım JSON", belge("").substr(0, 20), nullptr},
      {"boş dosya", "", nullptr},
      {"NUL baytı", belge("") + std::string(1, '\0'), nullptr},
      {"dizi", "[]", nullptr},
      {"sürüm yok", R"({"sir":")" + sir + R"(","cihazlar":[]})", nullptr},
      {"kısa sır", R"({"surum":1,"sir":"AAAA","cihazlar":[]})", nullptr},
      {"anahtarla uyuşmayan kod", belge(cihaz(pub, baskaKod, "")), nullptr},
      {"normalize olmayan takma ad", belge(cihaz(pub, kod, "Ali-Veli")), nullptr},
      {"iki kez aynı anahtar", belge(cihaz(pub, kod, "") + "," + cihaz(pub, kod, "")), nullptr},
      {"cihaz alanı eksik", belge(R"({"pubkey":")" + pub + R"("})"), nullptr},
      {"son görülme metin", belge(cihaz(pub, kod, "").insert(1, R"("son_gorulme":"dün",)")), nullptr},
      {"son görülme eksi", belge(cihaz(pub, kod, "").insert(1, R"("son_gorulme":-1,)")), nullptr},
      {"son görülme 9999'dan sonra", belge(cihaz(pub, kod, "").insert(1, R"("son_gorulme":253402300800,)")), nullptr},
      {"ikinci cihazda yazma hatası", ikisi,
       "CREATE TRIGGER dolu BEFORE INSERT ON cihazlar WHEN (SELECT count(*) FROM cihazlar) >= 1 "
       "BEGIN SELECT RAISE(ABORT, 'disk dolu'); END"},
  };
  for (const auto& d : durumlar) {
    SCOPED_TRACE(d.ad);
    // The database file and its WAL and shared-memory files are removed, so each case starts with
    // no state.
    for (const char* ek : {"", "-wal", "-shm"}) std::filesystem::remove(Yol(kVeritabaniAdi) + ek);
    // The store is opened once first so the schema exists for the trigger, and the import then
    // runs on that same database.
    if (d.tetikleyici != nullptr) {
      auto hazir = SqliteDepo::Ac(Yol(kVeritabaniAdi));
      ASSERT_TAMAM(hazir);
      ASSERT_FALSE((*hazir)->Veritabani().Calistir(d.tetikleyici));
    }
    Yaz(d.icerik);
    auto acilan = DepoyuAc(veri_, simdi_);
    ASSERT_HATALI(acilan);
    // The error names the old file's path. Afterwards the file is unchanged, nothing was renamed,
    // and the database has no state and no device rows, so the first device's insert did not
    // remain either.
    EXPECT_NE(acilan.hata().Metin().find(Yol(kEskiDurumAdi) + " aktarılamadı"), std::string::npos)
        << acilan.hata().Metin();
    EXPECT_EQ(Oku(kEskiDurumAdi), d.icerik);  // left for its owner to look at
    EXPECT_EQ(Oku(kTasinanDurumAdi), "(yok)");
    auto depo = SqliteDepo::Ac(Yol(kVeritabaniAdi));
    ASSERT_TAMAM(depo);
    EXPECT_FALSE(*(*depo)->DurumVar());
    EXPECT_EQ(sayi(**depo, "SELECT count(*) FROM cihazlar"), 0);
  }
}

}  // namespace
}  // namespace yorvel::relay::test
