// Operators, tokens and audit records in the relay's database (SQLite and PostgreSQL alike): each
// change and its audit record together or not at all, the last yonetici kept, TOTP secrets only encrypted on disk, tokens found by
// digest until revoked, and the audit chain's store append-only and filtered like the in-memory one.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"
#include "relay/depo/depo_arkasi.h"
#include "relay/depo/hesap_ortami.h"
#include "relay/denetim/gunluk.h"
#include "relay/depo/gizli_kutu.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/depo/sqlite_hesap.h"
#include "relay/hesap/totp.h"

namespace yorvel::relay::test {
namespace {

using hesap::Rol;
using yorvel::test::SahteSaat;

// A key of the right size filled with one byte, used as a key that differs from the real one.
Baytlar sabitAnahtar(std::uint8_t b) { return Baytlar(kGizliAnahtarBoyu, b); }

struct Ortam : HesapOrtami {
  // Returns -1 when the query fails or gives no text, so a count can never be mistaken for
  // success.
  std::int64_t sayi(const char* sql) {
    auto s = depo->Veritabani().TekMetin(sql);
    EXPECT_TAMAM(s);
    return s && !s->empty() ? std::stoll(*s) : -1;
  }
  // Adds an operator by "sistem" with a placeholder password hash and an optional TOTP secret.
  Hata ekle(const std::string& ad, Rol rol, std::optional<std::string> totp = std::nullopt) {
    return ops->Ekle({ad, "", rol, "$argon2id$sahte", std::move(totp), std::nullopt}, "sistem");
  }
};

// Operators and the audit records of their changes, alike over SQLite and PostgreSQL.
class OperatorDeposuTest : public IkiArkaTest {
 protected:
  Hata ekle(const std::string& ad, Rol rol) {
    return o.ops->Ekle({ad, "", rol, "$argon2id$sahte", std::nullopt, std::nullopt}, "sistem");
  }
};

// Ayse starts as the only yonetici, and mehmet gets a password and role change. The refusals below
// must leave two operators and add no audit record. Once can is a second yonetici, ayse may be
// demoted and removed, after which can is the last and cannot go. The seven records follow in
// order, with password and role changes both written as operator-degisti, and the chain verifies
// unbroken.
TEST_P(OperatorDeposuTest, HerDegisiklikDenetimKaydiylaBirlikteYaDaHicYazilir) {
  ASSERT_TAMAM(o.ops->Ekle({"ayse", "Ayşe K.", Rol::yonetici, "$argon2id$a", std::nullopt, std::nullopt}, "sistem"));
  ASSERT_TAMAM(ekle("mehmet", Rol::teknisyen));
  ASSERT_TAMAM(o.ops->ParolaDegistir("mehmet", "$argon2id$b", "ayse"));
  ASSERT_TAMAM(o.ops->RolDegistir("mehmet", Rol::denetci, "ayse"));

  // Refusals change nothing and write no record.
  struct Ret {
    const char* ne;
    Hata hata;
  };
  // The refusals cover these name rules: upper case, a space, a leading '-' and 33 characters are
  // refused, as is a display name holding a newline.
  const Ret retler[] = {
      {"aynı ad", ekle("mehmet", Rol::teknisyen)},
      {"büyük harf", ekle("Mehmet", Rol::teknisyen)},
      {"boşluk", ekle("a b", Rol::teknisyen)},
      {"tire ile başlar", ekle("-x", Rol::teknisyen)},
      {"33 karakter", ekle(std::string(33, 'a'), Rol::teknisyen)},
      {"denetim karakterli görünen ad",
       o.ops->Ekle({"zeynep", "a\nb", Rol::teknisyen, "$x", std::nullopt, std::nullopt}, "sistem")},
      {"son yöneticiyi silmek", o.ops->Sil("ayse", "sistem")},
      {"son yöneticinin rolünü değiştirmek", o.ops->RolDegistir("ayse", Rol::teknisyen, "sistem")},
      {"olmayan operatör", o.ops->ParolaDegistir("yok", "$x", "sistem")},
  };
  for (const Ret& r : retler) EXPECT_TRUE(r.hata) << r.ne;
  // The indexes refer to the entries above: 0 is the duplicate name, 6 and 7 touch the last
  // yonetici, and 8 names an operator that does not exist.
  EXPECT_TRUE(retler[0].hata.Iceriyor(hesap::ErrOperatorVar()));
  EXPECT_TRUE(retler[6].hata.Iceriyor(hesap::ErrSonYonetici()));
  EXPECT_TRUE(retler[7].hata.Iceriyor(hesap::ErrSonYonetici()));
  EXPECT_TRUE(retler[8].hata.Iceriyor(hesap::ErrOperatorYok()));
  EXPECT_EQ(o.Sayi("SELECT count(*) FROM operatorler"), 2);

  // With a second yonetici the first may go.
  ASSERT_TAMAM(ekle("can", Rol::yonetici));
  ASSERT_TAMAM(o.ops->RolDegistir("ayse", Rol::teknisyen, "can"));
  ASSERT_TAMAM(o.ops->Sil("ayse", "can"));
  EXPECT_TRUE(o.ops->Sil("can", "sistem").Iceriyor(hesap::ErrSonYonetici()));

  auto& denetim = *o.denetim;
  std::vector<std::string> eylemler;
  ASSERT_TAMAM(denetim.Oku([&](const denetim::DenetimKaydi& k) {
    eylemler.push_back(k.operatorAdi + " " + k.eylem + " " + k.konu);
    return Hata();
  }));
  EXPECT_EQ(eylemler, (std::vector<std::string>{
                          "sistem operator-eklendi ayse", "sistem operator-eklendi mehmet",
                          "ayse operator-degisti mehmet", "ayse operator-degisti mehmet",
                          "sistem operator-eklendi can", "can operator-degisti ayse", "can operator-silindi ayse"}));
  auto dogru = denetim::ZinciriDogrula(denetim);
  ASSERT_TAMAM(dogru);
  EXPECT_FALSE(dogru->kirilma);

  auto m = o.ops->Bul("mehmet");
  ASSERT_TAMAM(m);
  ASSERT_TRUE(m->has_value());
  EXPECT_EQ((*m)->rol, Rol::denetci);
  EXPECT_EQ((*m)->parolaOzeti, "$argon2id$b");
}

// The same secret is given to two operators; its plain text must appear in neither stored value,
// yet Bul gives it back.
TEST(SqliteOperatorDeposuTest, TotpSirriVeritabanindaSifreliVeAnahtarsizAcilmaz) {
  Ortam o;
  auto sir = hesap::TotpSirUret();
  ASSERT_TAMAM(sir);
  ASSERT_TAMAM(o.ekle("ayse", Rol::yonetici, *sir));
  ASSERT_TAMAM(o.ekle("mehmet", Rol::teknisyen, *sir));
  auto ham = o.depo->Veritabani().TekMetin("SELECT hex(totp_sirri) FROM operatorler WHERE ad = 'ayse'");
  ASSERT_TAMAM(ham);
  auto baska = o.depo->Veritabani().TekMetin("SELECT hex(totp_sirri) FROM operatorler WHERE ad = 'mehmet'");
  EXPECT_NE(*ham, *baska);  // a fresh nonce per value
  auto dump = o.depo->Veritabani().TekMetin("SELECT group_concat(CAST(totp_sirri AS TEXT)) FROM operatorler");
  ASSERT_TAMAM(dump);
  EXPECT_EQ(dump->find(*sir), std::string::npos);
  auto b = o.ops->Bul("ayse");
  ASSERT_TAMAM(b);
  EXPECT_EQ((*b)->totpSirri, *sir);

  // Another key, or a value moved to another row, does not open.
  SqliteOperatorDeposu yanlis(o.depo->Veritabani(), [] { return Beklenen<Baytlar>(sabitAnahtar(8)); }, o.saat);
  // Decrypting with a different key is an error rather than a wrong value.
  EXPECT_HATALI(yanlis.Bul("ayse"));
  ASSERT_TAMAM(o.depo->Veritabani().Calistir(
      "UPDATE operatorler SET totp_sirri = (SELECT totp_sirri FROM operatorler WHERE ad = 'ayse') "
      "WHERE ad = 'mehmet'"));
  // Each stored value is tied to its own row, so ayse's copied under mehmet fails to open.
  EXPECT_HATALI(o.ops->Bul("mehmet"));

  // The used-step record only moves forward, and starts again with a new secret.
  ASSERT_TAMAM(o.ops->TotpAdimiYaz("ayse", 100));
  // Writing the same step again is not an error but returns false, and the recorded step stays
  // 100.
  auto tekrar = o.ops->TotpAdimiYaz("ayse", 100);
  ASSERT_TAMAM(tekrar);
  EXPECT_FALSE(*tekrar);
  EXPECT_EQ((*o.ops->Bul("ayse"))->totpSonAdim, 100);
  // Setting the secret again clears the last used step, and setting nullopt removes the secret.
  ASSERT_TAMAM(o.ops->TotpAyarla("ayse", *sir, "sistem"));
  EXPECT_EQ((*o.ops->Bul("ayse"))->totpSonAdim, std::nullopt);
  ASSERT_TAMAM(o.ops->TotpAyarla("ayse", std::nullopt, "sistem"));
  EXPECT_EQ((*o.ops->Bul("ayse"))->totpSirri, std::nullopt);
}

// The first call creates the key file with mode 0600, and a second call reads back the same key.
TEST(GizliKutuTest, AnahtarDosyasiBirKezYapilirVeKorunur) {
  yorvel::test::GeciciDizin dizin;
  const std::string yol = dizin.Yol("gizli.anahtar");
  auto a = GizliAnahtarHazirla(yol);
  ASSERT_TAMAM(a);
  struct stat st {};
  ASSERT_EQ(::stat(yol.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  auto b = GizliAnahtarHazirla(yol);
  ASSERT_TAMAM(b);
  EXPECT_EQ(*a, *b);

  // The third argument must match on decryption as well.
  auto kapali = GizliSifrele(*a, "JBSWY3DPEHPK3PXP", "totp:ayse");
  ASSERT_TAMAM(kapali);
  auto acik = GizliCoz(*a, *kapali, "totp:ayse");
  ASSERT_TAMAM(acik);
  EXPECT_EQ(*acik, "JBSWY3DPEHPK3PXP");
  // Flipping one bit at the start, near it, or at the last byte each makes decryption fail, as
  // does a value cut to 20 bytes.
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{13}, kapali->size() - 1}) {
    Baytlar bozuk = *kapali;
    bozuk[i] ^= 1;
    EXPECT_HATALI(GizliCoz(*a, bozuk, "totp:ayse")) << i;
  }
  EXPECT_HATALI(GizliCoz(*a, Baytlar(kapali->begin(), kapali->begin() + 20), "totp:ayse"));

  // A key others can read, or of the wrong size, is refused rather than used.
  ASSERT_EQ(::chmod(yol.c_str(), 0644), 0);
  // Once others can read the file the key is refused, and after the mode is restored one appended
  // byte makes its size wrong.
  EXPECT_HATALI(GizliAnahtarHazirla(yol));
  ASSERT_EQ(::chmod(yol.c_str(), 0600), 0);
  std::ofstream(yol, std::ios::app) << "x";
  EXPECT_HATALI(GizliAnahtarHazirla(yol));
}

// Mehmet gets a token without expiry and one valid for 24 hours; adding a token for an unknown
// operator is refused.
TEST_P(OperatorDeposuTest, JetonOzetiyleBulunurIptaleVeSureyeKadar) {
  ASSERT_TAMAM(ekle("ayse", Rol::yonetici));
  ASSERT_TAMAM(ekle("mehmet", Rol::teknisyen));
  auto kalici = hesap::JetonUret();
  auto gecici = hesap::JetonUret(o.saat->DuvarSimdi() + std::chrono::hours(24));
  ASSERT_TAMAM(kalici);
  ASSERT_TAMAM(gecici);
  ASSERT_TAMAM(o.ops->JetonEkle("mehmet", kalici->kayit, "sistem"));
  ASSERT_TAMAM(o.ops->JetonEkle("mehmet", gecici->kayit, "sistem"));
  EXPECT_HATALI(o.ops->JetonEkle("yok", kalici->kayit, "sistem"));

  // Lookup uses the digest of the token's text, and the stored record then validates that text at
  // the current time.
  auto bul = o.ops->JetonBul(hesap::JetonOzetle(gecici->metin));
  ASSERT_TAMAM(bul);
  ASSERT_TRUE(bul->has_value());
  EXPECT_EQ((*bul)->operatorAdi, "mehmet");
  EXPECT_EQ((*bul)->rol, Rol::teknisyen);
  EXPECT_TAMAM(hesap::JetonDogrula(gecici->metin, (*bul)->jeton, o.saat->DuvarSimdi()));
  // Only the digest is kept, never the token's text.
  EXPECT_EQ(o.Sayi(GetParam() == Arka::sqlite
                       ? "SELECT count(*) FROM jetonlar WHERE instr(CAST(ozet AS TEXT), 'vori_') > 0"
                       : "SELECT count(*) FROM jetonlar WHERE position('vori_' IN encode(ozet, 'escape')) > 0"),
            0);

  // Returns -1 if mehmet is missing from the list, so a missing entry is never read as a count.
  auto jetonSayisi = [&] {
    auto l = o.ops->Listele();
    EXPECT_TAMAM(l);
    auto it = std::find_if(l->begin(), l->end(), [](const auto& x) { return x.ad == "mehmet"; });
    return it == l->end() ? -1 : it->jetonSayisi;
  };
  EXPECT_EQ(jetonSayisi(), 2);
  // At 25 hours the temporary token has expired.
  o.saat->DuvarAyarla(o.saat->DuvarSimdi() + std::chrono::hours(25));
  EXPECT_EQ(jetonSayisi(), 1);  // the expired one no longer counts

  // JetonlariSil reports 1, and neither token is counted or found afterwards.
  auto silinen = o.ops->JetonlariSil("mehmet", "sistem");
  ASSERT_TAMAM(silinen);
  EXPECT_EQ(*silinen, 1);
  EXPECT_EQ(jetonSayisi(), 0);
  auto yok = o.ops->JetonBul(hesap::JetonOzetle(kalici->metin));
  ASSERT_TAMAM(yok);
  EXPECT_FALSE(yok->has_value());

  // Removing an operator removes their tokens.
  auto yeni = hesap::JetonUret();
  ASSERT_TAMAM(o.ops->JetonEkle("mehmet", yeni->kayit, "sistem"));
  // The table count covers every token, not only mehmet's.
  ASSERT_TAMAM(o.ops->Sil("mehmet", "sistem"));
  EXPECT_EQ(o.Sayi("SELECT count(*) FROM jetonlar"), 0);
}

// The same four events are chained into the database store and the in-memory one at the same
// times. Each filter must then select the same sequence numbers from both.
TEST_P(OperatorDeposuTest, DenetimDeposuEklemeliSuzgecliVeDegisiklikZincirdeGorunur) {
  auto& db = *o.denetim;
  denetim::BellekDeposu bellek;
  auto saat = std::make_shared<SahteSaat>();
  saat->DuvarAyarla(Saat::DuvarAni(std::chrono::seconds(1'800'000'000)));
  const denetim::DenetimOlayi olaylar[] = {
      {"ayse", "127.0.0.1", "giris-basarili", "ayse", "", {}},
      {"ayse", "127.0.0.1", "istek-gonderildi", "o1", "123 456 789", {{"metin", "=SUM(A1)"}}},
      {"sistem", "", "cihaz-ilk-goruldu", "k", "987 654 321", {}},
      {"mehmet", "::1", "komut", "o2", "123 456 789", {{"ad", "sistem_bilgisi"}, {"parametreler", "{}"}}},
  };
  for (const auto& olay : olaylar) {
    saat->Ilerlet(std::chrono::seconds(10));
    // Times fall 10 seconds apart, kept to microseconds, each 7 microseconds past the second:
    // t0+10s+7µs, t0+20s+7µs and so on.
    const auto an = std::chrono::floor<std::chrono::microseconds>(saat->DuvarSimdi()) + std::chrono::microseconds(7);
    ASSERT_TAMAM(denetim::Zincirle(db, olay, an));
    ASSERT_TAMAM(denetim::Zincirle(bellek, olay, an));
  }
  const auto t0 = std::chrono::floor<std::chrono::microseconds>(Saat::DuvarAni(std::chrono::seconds(1'800'000'000)));
  // The time bounds land exactly on the second record's time, so both stores must treat a bound
  // equal to a record's time alike. The last filter, t0+15s to t0+35s, takes only the second and
  // third records.
  const denetim::DenetimSuzgeci suzgecler[] = {
      {},
      {"123 456 789", "", std::nullopt, std::nullopt},
      {"", "ayse", std::nullopt, std::nullopt},
      {"123 456 789", "mehmet", std::nullopt, std::nullopt},
      {"", "", t0 + std::chrono::seconds(20) + std::chrono::microseconds(7), std::nullopt},
      {"", "", std::nullopt, t0 + std::chrono::seconds(20) + std::chrono::microseconds(7)},
      {"", "", t0 + std::chrono::seconds(15), t0 + std::chrono::seconds(35)},
      {"yok", "", std::nullopt, std::nullopt},
  };
  for (const auto& s : suzgecler) {
    std::vector<std::uint64_t> a, b;
    ASSERT_TAMAM(db.Suz(s, [&](const denetim::DenetimKaydi& k) {
      a.push_back(k.sira);
      return Hata();
    }));
    ASSERT_TAMAM(bellek.Suz(s, [&](const denetim::DenetimKaydi& k) {
      b.push_back(k.sira);
      return Hata();
    }));
    EXPECT_EQ(a, b) << s.cihaz << "/" << s.operatorAdi;
  }
  // Stored exactly as hashed: the chain holds and the last record reads back whole.
  auto son = db.Son();
  // The last record reads back with the same digest and details it was hashed with, and the chain
  // verifies four records.
  ASSERT_TAMAM(son);
  EXPECT_EQ((*son)->ozet, bellek.Kayitlar().back().ozet);
  EXPECT_EQ((*son)->ayrintilar, bellek.Kayitlar().back().ayrintilar);
  auto v = denetim::ZinciriDogrula(db);
  ASSERT_TAMAM(v);
  EXPECT_EQ(v->kayitSayisi, 4u);
  EXPECT_FALSE(v->kirilma);

  // The table refuses change; a record appended under a number already taken is refused too.
  EXPECT_TRUE(o.Calistir("UPDATE denetim_kayitlari SET konu = 'x' WHERE sira = 2"));
  // Calistir returns an error here, meaning the table refused the update and the delete.
  EXPECT_TRUE(o.Calistir("DELETE FROM denetim_kayitlari WHERE sira = 4"));
  // Appending a record under sequence number 2, already taken, is refused.
  EXPECT_TRUE(db.Ekle(bellek.Kayitlar()[1]));

  // Changed behind the triggers' back, the chain breaks at that record.
  ASSERT_TAMAM(o.Calistir(std::string(GetParam() == Arka::sqlite ? "DROP TRIGGER denetim_degismez;"
                                                                   : "DROP TRIGGER denetim_degismez ON denetim_kayitlari;") +
                          "UPDATE denetim_kayitlari SET konu = 'x' WHERE sira = 3"));
  // With the trigger dropped, record 3 is changed directly, and verification reports the break at
  // record 3.
  v = denetim::ZinciriDogrula(db);
  ASSERT_TAMAM(v);
  ASSERT_TRUE(v->kirilma);
  EXPECT_EQ(v->kirilma->sira, 3u);
}

// Each backend gets its own instance, named by ArkaAdi.
INSTANTIATE_TEST_SUITE_P(IkiVeritabani, OperatorDeposuTest, testing::Values(Arka::sqlite, Arka::pg), ArkaAdi);

}  // namespace
}  // namespace yorvel::relay::test
