// The real vori-relay's administration commands over a data folder: operators added and listed
// without their secrets, a token shown once and kept only as its digest, the last yonetici kept,
// every change in the audit chain, the chain's check naming a record changed behind the triggers'
// back, and the export's filters.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "ortak/cocuk_surec_linux.h"
#include "ortak/gecici_dizin.h"
#include "ortak/hata_eslesme.h"
#include "relay/denetim/gunluk.h"
#include "relay/gercek_relay.h"
#include "relay/depo/sqlite_denetim.h"
#include "relay/depo/sqlite_depo.h"
#include "relay/hesap/kisisel_jeton.h"
#include "temel/metin.h"

namespace yorvel::relay::test {
namespace {

using yorvel::test::GeciciDizin;

// Each call runs the relay binary with the given arguments plus "--veri" and this object's
// temporary folder, so every command in one test works on the same data folder for as long as the
// object lives.
struct Yonetim {
  GeciciDizin dizin{"yorvel-yonetim"};
  // The arguments are taken by value, so putting the program path first and the folder flag last
  // never changes the caller's vector.
  yorvel::test::Bitis operator()(std::vector<std::string> arg) const {
    arg.insert(arg.begin(), VORI_RELAY_YOLU);
    arg.insert(arg.end(), {"--veri", dizin.Yol()});
    return yorvel::test::Calistir(arg, {});
  }
  std::string db() const { return dizin.Yol("relay.db"); }
  // Every byte the data folder holds (the database, its WAL, the key file).
  std::string tumDosyalar() const {
    std::string t;
    for (const auto& g : std::filesystem::directory_iterator(dizin.Yol())) {
      std::ifstream f(g.path(), std::ios::binary);
      t += std::string(std::istreambuf_iterator<char>(f), {});
    }
    return t;
  }
};

// Returns the first capture group of the first match, or an empty string when nothing matches, so
// each pattern needs one group and callers check for emptiness themselves.
std::string esles(const std::string& metin, const char* desen) {
  std::smatch m;
  return std::regex_search(metin, m, std::regex(desen)) ? m[1].str() : std::string();
}

TEST(YonetimTest, OperatorVeJetonYoluDenetimKaydiylaVeSirsizListeyle) {
  Yonetim y;
  auto ayse = y({"operator", "ekle", "ayse", "--rol", "yonetici", "--gorunen-ad", "Ayşe K."});
  ASSERT_EQ(ayse.kod, 0) << ayse.hata;
  const std::string parola = esles(ayse.cikti, "parola: (\\S+)\n");
  // The secret is read from the otpauth URI's "secret" parameter in the base32 alphabet, A–Z and
  // 2–7.
  const std::string totpSirri = esles(ayse.cikti, "totp: otpauth://totp/vori-relay:ayse\\?secret=([A-Z2-7]+)&");
  ASSERT_FALSE(parola.empty()) << ayse.cikti;
  ASSERT_FALSE(totpSirri.empty()) << "yonetici always gets TOTP: " << ayse.cikti;
  auto mehmet = y({"operator", "ekle", "mehmet", "--rol=teknisyen"});
  ASSERT_EQ(mehmet.kod, 0) << mehmet.hata;
  EXPECT_EQ(mehmet.cikti.find("totp:"), std::string::npos);

  auto jeton = y({"operator", "jeton", "mehmet", "--sure", "30"});
  ASSERT_EQ(jeton.kod, 0) << jeton.hata;
  const std::string metin = esles(jeton.cikti, "jeton: (vori_[0-9a-f]{64})\n");
  ASSERT_TRUE(hesap::JetonBicimli(metin)) << jeton.cikti;

  auto liste = y({"operator", "listele"});
  ASSERT_EQ(liste.kod, 0) << liste.hata;
  // Fields are tab-separated; mehmet's last field is 1 here and drops to 0 once his token is
  // revoked further down.
  EXPECT_NE(liste.cikti.find("ayse\tAyşe K.\tyonetici\tevet\t0\n"), std::string::npos) << liste.cikti;
  EXPECT_NE(liste.cikti.find("mehmet\t\tteknisyen\thayır\t1\n"), std::string::npos) << liste.cikti;
  // "$argon2" is included so that no password hash, not just no plain secret, shows up in the
  // listing.
  for (const std::string& sir : {parola, totpSirri, metin, std::string("$argon2")}) {
    EXPECT_EQ(liste.cikti.find(sir), std::string::npos) << sir;
  }

  // On disk: the token only as its digest, the TOTP secret only encrypted, the password only hashed.
  {
    auto depo = SqliteDepo::Ac(y.db());
    ASSERT_TAMAM(depo);
    // The stored digest, as lowercase hex, must equal the digest of the plain token the command
    // printed, which shows the row holds the digest and not the token.
    auto ozet = (*depo)->Veritabani().TekMetin("SELECT lower(hex(ozet)) FROM jetonlar");
    ASSERT_TAMAM(ozet);
    EXPECT_EQ(*ozet, Onaltilik(hesap::JetonOzetle(metin)));
  }
  const std::string dosyalar = y.tumDosyalar();
  for (const std::string& sir : {parola, totpSirri, metin}) EXPECT_EQ(dosyalar.find(sir), std::string::npos) << sir;

  // Refusals: usage (2) and failures (1), each with its message; none writes an audit record.
  struct Durum {
    std::vector<std::string> arg;
    int kod;
    const char* mesaj;
  };
  // Exit code 2 marks bad usage and 1 a failed action; the audit count of 4 checked below shows
  // that none of these refusals left a record.
  const Durum durumlar[] = {
      {{"operator", "sil", "ayse"}, 1, "son yönetici"},
      {{"operator", "parola", "yok"}, 1, "operatör yok"},
      {{"operator", "ekle", "mehmet", "--rol", "denetci"}, 1, "zaten var"},
      {{"operator", "ekle", "Ali", "--rol", "denetci"}, 2, "operatör adı"},
      {{"operator", "ekle", "ali;rm", "--rol", "denetci"}, 2, "operatör adı"},
      {{"operator", "ekle", "ali", "--rol", "patron"}, 2, "bilinmeyen rol"},
      {{"operator", "ekle", "ali"}, 2, "--rol ister"},
      {{"operator", "ekle", "ali", "--rol", "denetci", "--gorunen-ad", "a\tb"}, 2, "denetim karakteri"},
      {{"operator", "jeton", "mehmet", "--sure", "0"}, 2, "--sure"},
      {{"operator", "sil"}, 2, "operatör adı ister"},
      {{"operator", "sil", "mehmet", "--zorla"}, 2, "bilinmeyen bayrak"},
      {{"operator", "kaldir", "mehmet"}, 2, "bilinmeyen komut"},
      {{"denetim", "disa-aktar"}, 2, "--bicim ister"},
      {{"denetim", "disa-aktar", "--bicim", "csv", "--sonra", "2026-13-01"}, 2, "ISO 8601"},
  };
  for (const Durum& d : durumlar) {
    auto b = y(d.arg);
    // Every case has at least two arguments, so d.arg[1] always exists.
    EXPECT_EQ(b.kod, d.kod) << d.arg[1] << " " << b.hata;
    EXPECT_NE(b.hata.find(d.mesaj), std::string::npos) << b.hata;
  }

  auto sil = y({"operator", "jeton-sil", "mehmet"});
  ASSERT_EQ(sil.kod, 0) << sil.hata;
  EXPECT_EQ(sil.cikti, "1 jeton iptal edildi: mehmet\n");
  EXPECT_NE(y({"operator", "listele"}).cikti.find("mehmet\t\tteknisyen\thayır\t0\n"), std::string::npos);

  auto dogrula = y({"denetim", "dogrula"});
  EXPECT_EQ(dogrula.kod, 0) << dogrula.hata;
  // The 4 records are the two operator additions, the token creation and the token revocation, in
  // that order, as the export below confirms.
  EXPECT_EQ(dogrula.cikti, "tamam 4 kayıt\n");
  auto jsonl = y({"denetim", "disa-aktar", "--bicim", "jsonl"});
  ASSERT_EQ(jsonl.kod, 0) << jsonl.hata;
  std::vector<std::string> eylemler;
  std::istringstream satirlar(jsonl.cikti);
  for (std::string s; std::getline(satirlar, s);) {
    // Changes made from the command line are recorded with "sistem" as the operator.
    EXPECT_NE(s.find("\"operator\":\"sistem\""), std::string::npos) << s;
    eylemler.push_back(esles(s, "\"eylem\":\"([^\"]+)\"") + " " + esles(s, "\"konu\":\"([^\"]+)\""));
  }
  EXPECT_EQ(eylemler, (std::vector<std::string>{"operator-eklendi ayse", "operator-eklendi mehmet",
                                                "jeton-olusturuldu mehmet", "jeton-iptal-edildi mehmet"}));

  // A record changed with the triggers dropped is named.
  {
    auto depo = SqliteDepo::Ac(y.db());
    ASSERT_TAMAM(depo);
    // The trigger is dropped first because otherwise the UPDATE on the audit table would be
    // refused; the changed row 2 must then break the chain check.
    ASSERT_TAMAM((*depo)->Veritabani().Calistir(
        "DROP TRIGGER denetim_degismez; UPDATE denetim_kayitlari SET konu = 'can' WHERE sira = 2"));
  }
  dogrula = y({"denetim", "dogrula"});
  EXPECT_EQ(dogrula.kod, 1);
  EXPECT_NE(dogrula.cikti.find("bozuk: kayıt 2 "), std::string::npos) << dogrula.cikti;
}

// The commands share relay.db with a running server (WAL, and a busy database is waited for).
TEST(YonetimTest, CalisanSunucununVeritabanindaCalisir) {
  Yonetim y;
  // The server keeps relay.db open while the commands run, so this checks they can write alongside
  // it; only the single operator addition appears in the chain.
  RelaySureci relay(y.dizin.Yol());
  auto ekle = y({"operator", "ekle", "denetci1", "--rol", "denetci", "--totp"});
  EXPECT_EQ(ekle.kod, 0) << ekle.hata;
  EXPECT_NE(ekle.cikti.find("totp: otpauth://"), std::string::npos) << ekle.cikti;
  auto dogrula = y({"denetim", "dogrula"});
  EXPECT_EQ(dogrula.cikti, "tamam 1 kayıt\n") << dogrula.hata;
  EXPECT_TRUE(std::filesystem::exists(y.dizin.Yol("gizli.anahtar")));
  // Masking with perms::all ignores the special bits, so only 0600 is accepted.
  EXPECT_EQ(std::filesystem::status(y.dizin.Yol("gizli.anahtar")).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(YonetimTest, DisaAktarSuzgecleri) {
  Yonetim y;
  // t0 is midnight on 2026-12-01; event n is written at t0 + n days + 250 µs, so record 1 is at
  // Dec 1 00:00:00.000250, record 2 on Dec 2, and so on.
  const auto t0 = denetim::DenetimAni(std::chrono::sys_days(std::chrono::year(2026) / 12 / 1));
  {
    auto depo = SqliteDepo::Ac(y.db());
    ASSERT_TAMAM(depo);
    SqliteDenetimDeposu kayitlar((*depo)->Veritabani());
    // The first event's subject starts with "=", a spreadsheet formula that the CSV check below
    // expects to come out prefixed with a quote.
    const std::pair<int, denetim::DenetimOlayi> olaylar[] = {
        {0, {"ayse", "10.0.0.1", "istek-gonderildi", "=cmd|' /c calc'!A0", "123 456 789", {}}},
        {1, {"mehmet", "10.0.0.2", "komut", "o2", "987 654 321", {}}},
        {2, {"ayse", "10.0.0.1", "komut", "o3", "987 654 321", {}}},
        {3, {"sistem", "", "cihaz-ilk-goruldu", "k", "111 222 333", {}}},
    };
    for (const auto& [gun, olay] : olaylar) {
      ASSERT_TAMAM(denetim::Zincirle(kayitlar, olay, t0 + std::chrono::days(gun) + std::chrono::microseconds(250)));
    }
  }
  struct Suzgec {
    std::vector<std::string> bayraklar;
    std::vector<std::string> siralar;
  };
  // The bounds are traced on the timestamps: "--sonra 2026-12-02T00:00:00.00025Z" equals record
  // 2's time and still keeps it, so the lower bound is inclusive, while ".000251Z" drops it.
  // "--once 2026-12-03T00:00:00Z" drops record 3, which is 250 µs after that instant.
  const Suzgec suzgecler[] = {
      {{}, {"1", "2", "3", "4"}},
      {{"--cihaz", "987 654 321"}, {"2", "3"}},
      {{"--operator", "ayse"}, {"1", "3"}},
      {{"--operator", "ayse", "--cihaz", "987 654 321"}, {"3"}},
      {{"--sonra", "2026-12-02"}, {"2", "3", "4"}},
      {{"--sonra", "2026-12-02T00:00:00.00025Z"}, {"2", "3", "4"}},
      {{"--sonra", "2026-12-02T00:00:00.000251Z"}, {"3", "4"}},
      {{"--once", "2026-12-03T00:00:00Z"}, {"1", "2"}},
      {{"--sonra", "2026-12-02", "--once", "2026-12-04"}, {"2", "3"}},
      {{"--operator", "yok"}, {}},
  };
  for (const Suzgec& s : suzgecler) {
    for (const char* bicim : {"csv", "jsonl"}) {
      std::vector<std::string> arg = {"denetim", "disa-aktar", "--bicim", bicim};
      arg.insert(arg.end(), s.bayraklar.begin(), s.bayraklar.end());
      auto b = y(arg);
      ASSERT_EQ(b.kod, 0) << b.hata;
      std::vector<std::string> siralar;
      std::istringstream satirlar(b.cikti);
      std::string satir;
      // CSV puts the sequence number in its first column after a header line, while JSONL has no
      // header and the number is read from the "sira" field.
      if (std::string(bicim) == "csv") std::getline(satirlar, satir);  // the header
      while (std::getline(satirlar, satir)) {
        siralar.push_back(std::string(bicim) == "csv" ? satir.substr(0, satir.find(','))
                                                      : esles(satir, "\"sira\":(\\d+)"));
      }
      EXPECT_EQ(siralar, s.siralar) << bicim << " " << ::testing::PrintToString(s.bayraklar);
      // The check runs only when record 1, the one with the formula subject, is in the export.
      if (std::string(bicim) == "csv" && !siralar.empty() && siralar[0] == "1") {
        EXPECT_NE(b.cikti.find("'=cmd"), std::string::npos) << "a formula is neutralised";
      }
    }
  }
}

}  // namespace
}  // namespace yorvel::relay::test
