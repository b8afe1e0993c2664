/*
 * Checks the audit export: how one record becomes a CSV cell, a CSV row and a JSON line, how a
 * filter picks records by device, operator and time window, and how format names are parsed. The
 * filter cases write five events one minute apart through DenetimGunlugu. They then compare
 * DisaAktar's streamed output in both formats with a header plus rows built directly from the same
 * stored records. So the row tests pin the exact text, and the filter test pins only which records
 * come out and in what order.
 */
#include "relay/denetim/disa_aktar.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "ortak/hata_eslesme.h"
#include "ortak/sahte_saat.h"
#include "relay/denetim/gunluk.h"

namespace yorvel::relay::denetim {
namespace {

// A comma, quote, CR or LF forces quoting, with inner quotes doubled. A leading =, +, -, @, tab or
// CR gets an apostrophe in front, placed inside the quotes when the cell also needs quoting, as in
// the HYPERLINK and CR cases. An = further in, or an apostrophe already leading, is left alone.
TEST(DisaAktar, CsvHucresi) {
  const struct {
    std::string girdi, beklenen;
  } durumlar[] = {
      {"", ""},
      {"ayse", "ayse"},
      {"Ayşe K.", "Ayşe K."},
      {"a,b", "\"a,b\""},
      {"a\"b", "\"a\"\"b\""},
      {"satır\nsatır", "\"satır\nsatır\""},
      {"a\r\nb", "\"a\r\nb\""},
      {"=1+1", "'=1+1"},
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+90 555", "'+90 555"},
      {"-2", "'-2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tx", "'\tx"},
      {"\rx", "\"'\rx\""},
      {"a=b", "a=b"},
      {"'zaten", "'zaten"},
  };
  for (const auto& d : durumlar) EXPECT_EQ(CsvHucresi(d.girdi), d.beklenen) << d.girdi;
}

// A record with sequence 7, a fixed microsecond time, a subject that starts like a formula,
// details holding a comma, quotes, a newline, a tab and a control byte, and a digest whose first
// byte alone is set.
DenetimKaydi ornekKayit() {
  DenetimKaydi k;
  k.sira = 7;
  k.zaman = DenetimAni(std::chrono::microseconds(1800000000123456));
  k.operatorAdi = "Ayşe K.";
  k.adres = "::1";
  k.eylem = "istek-gonderildi";
  k.konu = "=cmd|' /C calc'!A0";
  k.cihaz = "123456789";
  k.ayrintilar = {{"metin", "Merhaba, \"dünya\"\n\ttab\x01"}, {"sinir", "300"}};
  k.ozet[0] = 0xab;
  return k;
}

TEST(DisaAktar, CsvSatiri) {
  const std::string sifir(64, '0');
  EXPECT_EQ(CsvSatiri(ornekKayit()),
            "7,2027-01-15T08:00:00.123456Z,Ayşe K.,::1,istek-gonderildi,'=cmd|' /C calc'!A0,123456789,"
            "\"{\"\"metin\"\":\"\"Merhaba, \\\"\"dünya\\\"\"\\n\\ttab\\u0001\"\",\"\"sinir\"\":\"\"300\"\"}\"," +
                sifir + ",ab" + sifir.substr(2) + "\r\n");
}

// A NUL inside the address and quotes, backslash, slash and U+2028 in the subject must come back
// byte for byte. The only newline must be the trailing one, so each record stays on one line.
TEST(DisaAktar, JsonSatiriGeriOkunur) {
  DenetimKaydi k = ornekKayit();
  k.adres = std::string("a\0b", 3);
  k.konu = "\"\\/\u2028";
  const std::string satir = JsonSatiri(k);
  ASSERT_EQ(satir.back(), '\n');
  EXPECT_EQ(satir.find('\n'), satir.size() - 1);  // one line
  rapidjson::Document d;
  // The length is given without the newline, so parsing does not stop at the embedded NUL.
  d.Parse(satir.data(), satir.size() - 1);
  ASSERT_FALSE(d.HasParseError()) << satir;
  EXPECT_EQ(d["sira"].GetUint64(), 7u);
  EXPECT_STREQ(d["zaman"].GetString(), "2027-01-15T08:00:00.123456Z");
  EXPECT_EQ(std::string(d["adres"].GetString(), d["adres"].GetStringLength()), k.adres);
  EXPECT_EQ(std::string(d["konu"].GetString()), k.konu);
  EXPECT_EQ(std::string(d["operator"].GetString()), "Ayşe K.");
  EXPECT_EQ(std::string(d["ayrintilar"]["metin"].GetString()), k.ayrintilar["metin"]);
  EXPECT_EQ(std::string(d["ozet"].GetString()), OzetMetni(k.ozet));
}

// Each write is followed by a one-minute step, so sequence n is stamped bas + (n-1) minutes and
// dk(2) is the time of record 3.
TEST(DisaAktar, SuzgecVeBicimler) {
  auto saat = std::make_shared<test::SahteSaat>();
  BellekDeposu depo;
  DenetimGunlugu gunluk(depo, saat);
  const DenetimAni bas = std::chrono::floor<std::chrono::microseconds>(saat->DuvarSimdi());
  const struct {
    const char* op;
    const char* cihaz;
  } olaylar[] = {{"ayse", "111"}, {"mehmet", "222"}, {"ayse", "222"}, {kSistem, ""}, {"ayse", "111"}};
  for (const auto& o : olaylar) {
    ASSERT_TAMAM(gunluk.Yaz({o.op, "10.0.0.1", "komut", "k", o.cihaz, {}}));
    saat->Ilerlet(std::chrono::minutes(1));
  }
  auto dk = [&](int n) { return bas + std::chrono::minutes(n); };
  // The filter fields are device, operator, 'sonra', 'once'. For example dk(1)..dk(3) keeps
  // records 2 and 3, and a window whose start follows its end keeps none.
  const struct {
    DenetimSuzgeci suzgec;
    std::vector<std::uint64_t> siralar;
  } durumlar[] = {
      {{}, {1, 2, 3, 4, 5}},
      {{"111", "", {}, {}}, {1, 5}},
      {{"", "ayse", {}, {}}, {1, 3, 5}},
      {{"222", "ayse", {}, {}}, {3}},
      {{"", kSistem, {}, {}}, {4}},
      {{"", "yok", {}, {}}, {}},
      {{"", "", dk(2), {}}, {3, 4, 5}},    // from 'sonra' on
      {{"", "", {}, dk(2)}, {1, 2}},       // up to, not including, 'once'
      {{"", "", dk(1), dk(3)}, {2, 3}},
      {{"", "ayse", dk(1), dk(10)}, {3, 5}},
      {{"", "", dk(3), dk(1)}, {}},
  };
  for (const auto& d : durumlar) {
    for (Bicim b : {Bicim::csv, Bicim::jsonl}) {
      std::string cikti;
      ASSERT_TAMAM(DisaAktar(depo, d.suzgec, b, [&](std::string_view p) -> Hata {
        cikti += p;
        return {};
      }));
      // CSV output starts with its header even when nothing matches; JSONL has no header. Sequence
      // n sits at index n-1 of the store.
      std::string beklenen = b == Bicim::csv ? CsvBasligi() : "";
      for (auto sira : d.siralar) {
        beklenen += b == Bicim::csv ? CsvSatiri(depo.Kayitlar()[sira - 1]) : JsonSatiri(depo.Kayitlar()[sira - 1]);
      }
      EXPECT_EQ(cikti, beklenen);
    }
  }
  // A writer's error stops the export and comes back.
  int parca = 0;
  // The writer fails on its second piece, and parca staying at 2 shows DisaAktar made no further
  // call after the error.
  Hata h = DisaAktar(depo, {}, Bicim::jsonl, [&](std::string_view) -> Hata {
    return ++parca == 2 ? Hata::Yeni("yazılamadı") : Hata();
  });
  EXPECT_HATALI(h);
  EXPECT_EQ(parca, 2);
  // A record that got into the store without passing the log is refused, not written half-escaped.
  depo.Kayitlar()[1].konu = "\xff";
  EXPECT_HATALI(DisaAktar(depo, {}, Bicim::csv, [](std::string_view) { return Hata(); }));
}

// Only the exact lowercase names parse; empty, other-case and unknown names are errors.
TEST(DisaAktar, BicimCoz) {
  EXPECT_EQ(*BicimCoz("csv"), Bicim::csv);
  EXPECT_EQ(*BicimCoz("jsonl"), Bicim::jsonl);
  for (const char* yanlis : {"", "CSV", "json", "xlsx"}) EXPECT_HATALI(BicimCoz(yanlis)) << yanlis;
}

}  // namespace
}  // namespace yorvel::relay::denetim
