/*
 * Table-driven tests of SecenekleriAyristir. Each case in the first table parses an argument list
 * and compares every option field with a default Secenekler whose relay is VarsayilanRelayAdresi,
 * adjusted by the case's lambda. The second table checks error texts and help requests. The last
 * test checks that the usage text names each flag.
 */
#include "ajan/bayraklar.h"

#include <gtest/gtest.h>

namespace yorvel::ajan {
namespace {

TEST(Bayraklar, Bicimler) {
  const struct {
    std::vector<std::string> arg;
    // The lambda sets only the fields that differ from the defaults, so an empty lambda expects
    // every field at its default.
    void (*beklenen)(Secenekler&);  // the fields that differ from the defaults
  } durumlar[] = {
      {{}, [](Secenekler&) {}},
      {{"-kur"}, [](Secenekler& s) { s.kur = true; }},
      {{"--kur"}, [](Secenekler& s) { s.kur = true; }},
      {{"-kur=false", "--kod=1", "-yeni-kod=T", "--surum=True"},
       [](Secenekler& s) { s.kod = s.yeniKod = s.surum = true; }},
      {{"-ic-ag-izin=t", "-ic-ag-izin=F"}, [](Secenekler&) {}},
      {{"-takma-ad", "ali123"}, [](Secenekler& s) { s.takmaAd = "ali123"; }},
      {{"--takma-ad=ali=123"}, [](Secenekler& s) { s.takmaAd = "ali=123"; }},
      // A text flag takes the next argument as it is.
      {{"-anahtar-dosya", "-kur"}, [](Secenekler& s) { s.anahtarDosya = "-kur"; }},
      {{"-anahtar-dosya="}, [](Secenekler&) {}},
      {{"-relay", "wss://x/y"}, [](Secenekler& s) { s.relay = "wss://x/y"; }},
      {{"-kod", "kur", "-kur"}, [](Secenekler& s) { s.kod = true; }},  // stops at the first non-flag
      {{"-kod", "--", "-kur"}, [](Secenekler& s) { s.kod = true; }},   // and after "--"
      {{"-kod", "-", "-kur"}, [](Secenekler& s) { s.kod = true; }},    // a lone dash is not a flag
      {{"-otomatik-baslat", "-takma-ad-sil"}, [](Secenekler& s) { s.otomatikBaslat = s.takmaAdSil = true; }},
  };
  for (const auto& c : durumlar) {
    std::string ad;
    for (const auto& a : c.arg) ad += a + " ";
    // The trace shows the argument list joined with blanks, so a failing case can be identified in
    // the output.
    SCOPED_TRACE(ad);
    const Ayristirma a = SecenekleriAyristir(c.arg);
    // Every case in this table must parse cleanly; on failure, the parser's error text is printed.
    ASSERT_EQ(a.durum, Ayristirma::Tamam) << a.hata;
    Secenekler b;
    // Parsing without -relay is expected to yield this address, so the expected value starts from
    // it rather than from the default-constructed field.
    b.relay = VarsayilanRelayAdresi();
    c.beklenen(b);
    const Secenekler& s = a.secenekler;
    // Each field is compared on its own, so a failure names the exact option that differs.
    EXPECT_EQ(s.relay, b.relay);
    EXPECT_EQ(s.kur, b.kur);
    EXPECT_EQ(s.kod, b.kod);
    EXPECT_EQ(s.anahtarDosya, b.anahtarDosya);
    EXPECT_EQ(s.icAgIzin, b.icAgIzin);
    EXPECT_EQ(s.yeniKod, b.yeniKod);
    EXPECT_EQ(s.surum, b.surum);
    EXPECT_EQ(s.otomatikBaslat, b.otomatikBaslat);
    EXPECT_EQ(s.takmaAd, b.takmaAd);
    EXPECT_EQ(s.takmaAdSil, b.takmaAdSil);
  }
}

TEST(Bayraklar, HatalarVeYardim) {
  const struct {
    std::vector<std::string> arg;
    // Yardim marks a help request (-h, --help or -help, even after other flags), and such a
    // request carries an empty error text.
    Ayristirma::Durum durum;
    const char* hata;
  } durumlar[] = {
      {{"-bilinmez"}, Ayristirma::Hatali, "tanımsız bayrak: -bilinmez"},
      {{"-kur", "--yok=1"}, Ayristirma::Hatali, "tanımsız bayrak: -yok"},
      {{"-kur=evet"}, Ayristirma::Hatali, "-kur için geçersiz mantıksal değer \"evet\""},
      {{"-kur="}, Ayristirma::Hatali, "-kur için geçersiz mantıksal değer \"\""},
      {{"-kod=yes"}, Ayristirma::Hatali, "-kod için geçersiz mantıksal değer \"yes\""},
      {{"-relay"}, Ayristirma::Hatali, "bayrağın değeri eksik: -relay"},
      {{"---kur"}, Ayristirma::Hatali, "hatalı bayrak yazımı: \"---kur\""},
      {{"-=x"}, Ayristirma::Hatali, "hatalı bayrak yazımı: \"-=x\""},
      {{"-h"}, Ayristirma::Yardim, ""},
      {{"--help"}, Ayristirma::Yardim, ""},
      {{"-kur", "-help"}, Ayristirma::Yardim, ""},
  };
  for (const auto& c : durumlar) {
    // Only the last argument is traced, which for {"-kur", "--yok=1"} is "--yok=1". The expected
    // message names the flag with a single dash, "-yok", whichever form was typed.
    SCOPED_TRACE(c.arg.back());
    const Ayristirma a = SecenekleriAyristir(c.arg);
    EXPECT_EQ(a.durum, c.durum);
    EXPECT_EQ(a.hata, c.hata);
  }
}

TEST(Bayraklar, KullanimHerBayragiYardimMetniyleListeler) {
  const std::string k = KullanimMetni();
  // A boolean flag is followed by "\n" in the usage text, while a text flag is followed by "
  // metin", its value placeholder.
  for (const char* parca :
       {"-anahtar-dosya metin", "-ic-ag-izin\n", "-kod\n", "-kur\n", "-otomatik-baslat\n", "-relay metin",
        "-surum\n", "-takma-ad metin", "-takma-ad-sil\n", "-yeni-kod\n", "relay WSS adresi",
        "sürümü yaz ve çık", "kayıtlı takma adı sil"}) {
    EXPECT_NE(k.find(parca), std::string::npos) << parca;
  }
  EXPECT_NE(k.find(VarsayilanRelayAdresi()), std::string::npos);
  EXPECT_EQ(VarsayilanRelayAdresi().rfind("wss://", 0), 0u);
  // The last eight characters of the default address must be "/vori/ws".
  EXPECT_EQ(VarsayilanRelayAdresi().substr(VarsayilanRelayAdresi().size() - 8), "/vori/ws");
}

}  // namespace
}  // namespace yorvel::ajan
