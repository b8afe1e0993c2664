/*
 * Checks the wire format of protocol messages. Paketle turns a message into one JSON frame with
 * fixed member order and escaping, and Coz reads a frame back into the matching message type.
 * ZarfCoz splits decoding into a first step that reads only tip and keeps the frame in Ham;
 * Zarf::Mesaj then decodes the body. The tests pin exact output bytes, round trips for every type,
 * member-name and duplicate handling, number and text decoding, and the error text at each stage.
 * The ornek helpers supply valid messages that each test alters.
 */
#include "ortak/hata_eslesme.h"
#include "protokol/mesaj.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "ornekler.h"

namespace yorvel::protokol {
namespace {

// Packs a message and records a failure without stopping the test, so callers compare against an
// empty string when packing fails.
std::string paket(const Mesaj& m) {
  auto p = Paketle(m);
  EXPECT_TAMAM(p);
  return p ? *p : std::string();
}

// A failed decode or a message of another type yields nullptr, which callers check with ASSERT_NE.
template <class T>
const T* olarak(const Beklenen<MesajPtr>& m) {
  EXPECT_TAMAM(m);
  return m ? dynamic_cast<const T*>(m->get()) : nullptr;
}

// An empty text means the frame decoded; otherwise the full error text is returned.
std::string hataMetni(std::string_view cerceve) {
  auto m = Coz(cerceve);
  return m ? std::string() : m.hata().Metin();
}

TEST(Paketle, ExactBytes) {
  Karar red;
  red.OturumID = "s1";
  red.Neden = "kullanici";
  Kayit kayit = ornek::GecerliKayit();
  kayit.UI = false;
  Kayit yeteneksiz = kayit;
  yeteneksiz.Yetenekler.reset();
  TakmaAd silme;
  Sonuc ret;
  ret.OturumID = "s1";
  ret.KomutID = "k1";
  ret.Hata = "komut_onaylanmadi";
  KayitOk kod;
  kod.Kod = "123456";
  const KilitAc kilit;
  const Karar onay = ornek::GecerliKarar();

  // Both Kayit rows start with the same members in this order and differ only from yetenekler on.
  const std::string kayitBas = R"({"tip":"kayit","proto":1,"pubkey":")" + ornek::kAnahtar +
                               R"(","platform":"windows","ad":"MASA-01","surum":"1.4.2","yetenekler":)";
  // Rows show which members are optional. karar omits neden when onay is true, and a missing
  // capability list is written as null. Empty anahtar_ozeti and takma_ad are still written.
  const struct {
    const Mesaj& m;
    std::string beklenen;
  } cases[] = {
      {kilit, R"({"tip":"kilit_ac"})"},
      {onay, R"({"tip":"karar","oturum_id":"s1","onay":true})"},
      {red, R"({"tip":"karar","oturum_id":"s1","onay":false,"neden":"kullanici"})"},
      {kayit, kayitBas + R"(["sistem_bilgisi","ekran_goruntusu"],"anahtar_ozeti":"","ui":false})"},
      {yeteneksiz, kayitBas + R"(null,"anahtar_ozeti":"","ui":false})"},
      {silme, R"({"tip":"takma_ad","takma_ad":""})"},
      {ret, R"({"tip":"sonuc","oturum_id":"s1","komut_id":"k1","ok":false,"hata":"komut_onaylanmadi"})"},
      {kod, R"({"tip":"kayit_ok","kod":"123456"})"},
  };
  for (const auto& c : cases) EXPECT_EQ(paket(c.m), c.beklenen);
}

TEST(Paketle, EscapesTextsAndOrdersMapKeys) {
  Sonuc s = ornek::GecerliSonuc();
  s.Ozet = "a<b>&c\u2028d\u2029 çğ \"q\" \\";
  s.Alanlar = Harita{
      {"z", 1.5},
      {"a", std::string("\b\f\x01\n\r\t\x7f")},
      {"bozuk", std::string("x\xff\xc3y")},
      {"m", 30.0},
      {"n", std::int64_t{-7}},
      {"buyuk", 1e21},
      {"kucuk", 1e-7},
      {"sinir", 0.000001},
      {"eksi_sifir", -0.0},
      {"ic", Harita{{"b", nullptr}, {"a", Liste{true, false, "<"}}}},
      {"\xc3\xa7", 0.1},
  };
  EXPECT_EQ(paket(s),
            R"({"tip":"sonuc","oturum_id":"s1","komut_id":"k1","ok":true,"alanlar":{)"
            R"("a":"\u0008\u000c\u0001\n\r\t)" "\x7f" R"(","bozuk":"x)" "\xef\xbf\xbd\xef\xbf\xbd" R"(y","buyuk":1e+21,"eksi_sifir":-0,)"
            R"("ic":{"a":[true,false,"\u003c"],"b":null},"kucuk":1e-7,"m":30,"n":-7,"sinir":0.000001,"z":1.5,)"
            "\"\xc3\xa7\":0.1},"
            R"("ozet":"a\u003cb\u003e\u0026c\u2028d\u2029 çğ \"q\" \\"})");
}

TEST(Paketle, RefusesInvalidAndUnencodableMessages) {
  // A null message, or one that fails its own checks, is refused before any JSON is written. The
  // text names the type and the rule.
  EXPECT_EQ(Paketle(nullptr).hata().Metin(), "protokol: nil mesaj");

  Karar k = ornek::GecerliKarar();
  k.OturumID.clear();
  auto p = Paketle(k);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.hata().Metin(), "protokol: karar paketlenemedi: oturum_id boş");

  // A non-finite number nested inside a list inside alanlar still makes the whole message
  // unpackable.
  for (double d : {std::nan(""), std::numeric_limits<double>::infinity()}) {
    Sonuc s = ornek::GecerliSonuc();
    s.Alanlar = Harita{{"x", Liste{Harita{{"y", d}}}}};
    auto q = Paketle(s);
    ASSERT_FALSE(q);
    EXPECT_TRUE(q.hata().Metin().starts_with("protokol: sonuc paketlenemedi: json: desteklenmeyen değer: "))
        << q.hata().Metin();
  }
}

TEST(Coz, RoundTripOfEveryRecord) {
  Meydan meydan = ornek::GecerliMeydan();
  Imza imza;
  imza.Imza = ornek::kImza;
  KayitOk ok;
  ok.Kod = "012345";
  ok.TakmaAd = "cagrisen";
  KayitHata kh;
  kh.Neden = "guncelle";
  kh.URL = "https://ornek.example/indir";
  Komut komut;
  komut.OturumID = "s1";
  komut.KomutID = "k-1";
  komut.Komut = "sistem_bilgisi";
  Sonuc ekran = ornek::GecerliSonuc();
  ekran.Ozet = "1/2 <ekran>";
  ekran.Alanlar = Harita{{"genislik", 1920.0}, {"liste", Liste{nullptr, "a", Harita{}}}};
  ekran.EkranNo = 1;
  ekran.EkranSayisi = 2;
  ekran.VeriB64 = std::string(8000, 'A');  // long enough to be handed over from the frame buffer
  Kapat kapat;
  kapat.OturumID = "s1";
  kapat.Neden = "kullanici";
  TakmaAd ta;
  ta.TakmaAd = "Çağrı Şen";
  TakmaAdSonuc tas;
  tas.Neden = "dolu";
  Karar karar = ornek::GecerliKarar();
  Kayit kayit = ornek::GecerliKayit();
  kayit.AnahtarOzeti = std::string(64, 'a');
  Istek istek = ornek::GecerliIstek();

  KilitAc kilit;
  const Mesaj* hepsi[] = {&kayit, &meydan, &imza, &ok, &kh, &istek, &karar, &komut, &ekran, &kapat, &ta, &tas, &kilit};
  // For each type, repacking the decoded message must reproduce the original bytes, so no field
  // may be dropped or reformatted on the way back.
  for (const Mesaj* m : hepsi) {
    SCOPED_TRACE(std::string(m->MesajTipi()));
    const std::string bir = paket(*m);
    auto geri = Coz(bir);
    ASSERT_TAMAM(geri);
    EXPECT_EQ((*geri)->MesajTipi(), m->MesajTipi());
    EXPECT_EQ(paket(**geri), bir);

    auto zarf = ZarfCoz(bir);
    ASSERT_TRUE(zarf);
    EXPECT_EQ(zarf->Tip, m->MesajTipi());
    EXPECT_EQ(zarf->Ham, bir);
    // Mesaj() on a named envelope must leave Ham as it was, so the same envelope can still be
    // moved into the rvalue call below.
    auto kopyadan = zarf->Mesaj();
    ASSERT_TAMAM(kopyadan);
    EXPECT_EQ(zarf->Ham, bir) << "reading the envelope must leave Ham as it was";
    EXPECT_EQ(paket(**kopyadan), bir);
    auto yerinde = std::move(*zarf).Mesaj();
    ASSERT_TRUE(yerinde);
    EXPECT_EQ(paket(**yerinde), bir);
  }
  // Beyond the bytes, the long VeriB64, the summary and the nested alanlar must come back equal as
  // values.
  auto s = Coz(paket(ekran));
  const Sonuc* geri = olarak<Sonuc>(s);
  ASSERT_NE(geri, nullptr);
  EXPECT_EQ(geri->VeriB64, ekran.VeriB64);
  EXPECT_EQ(geri->Alanlar, ekran.Alanlar);
  EXPECT_EQ(geri->Ozet, ekran.Ozet);
}

TEST(Coz, MemberNamesNullsAndDuplicates) {
  // Member names match regardless of case, and unknown members, nested values included, are
  // skipped.
  auto k = Coz(R"({"TIP":"kapat","Oturum_ID":"s1","NEDEN":"tamam","bilinmeyen":{"x":[1,2]}})");
  const Kapat* kapat = olarak<Kapat>(k);
  ASSERT_NE(kapat, nullptr);
  EXPECT_EQ(kapat->OturumID, "s1");
  EXPECT_EQ(kapat->Neden, "tamam");

  // With duplicate members the later one wins, except that null leaves an earlier string:
  // OTURUM_ID replaces oturum_id, but neden keeps "ajan".
  auto d = Coz(R"({"tip":"kapat","oturum_id":"a","OTURUM_ID":"b","neden":"ajan","neden":null})");
  const Kapat* iki = olarak<Kapat>(d);
  ASSERT_NE(iki, nullptr);
  EXPECT_EQ(iki->OturumID, "b");
  EXPECT_EQ(iki->Neden, "ajan");

  // A later null clears an optional list that was set before. Null on text or on a boolean leaves
  // the empty default.
  auto r = Coz(R"({"tip":"kayit","proto":1,"pubkey":")" + ornek::kAnahtar +
               R"(","platform":"linux","ad":null,"surum":"1","yetenekler":["vpn_durumu"],"yetenekler":null,"ui":null})");
  const Kayit* kayit = olarak<Kayit>(r);
  ASSERT_NE(kayit, nullptr);
  EXPECT_FALSE(kayit->Yetenekler.has_value());
  EXPECT_EQ(kayit->Ad, "");
  EXPECT_FALSE(kayit->UI);

  // Whitespace around the frame, including CR, LF and tab, is accepted.
  auto kilit = Coz(" {\"tip\":\"kilit_ac\",\"fazla\":[null,{}],\"x\":1.5e3} \r\n\t");
  EXPECT_NE(olarak<KilitAc>(kilit), nullptr);
}

TEST(Coz, NumbersOfFieldsAndOfMaps) {
  const std::string bas = R"({"tip":"istek","oturum_id":"s1","metin":"m","komutlar":["vpn_durumu"],"zaman_asimi_sn":)";
  // zaman_asimi_sn must be a JSON integer literal. Fractions, exponents, quoted numbers, booleans,
  // arrays and 2^63 (one past the int64 maximum) are all body decode errors.
  for (const char* sayi : {"30.0", "3e1", "30e0", "\"30\"", "true", "9223372036854775808", "[30]"}) {
    EXPECT_TRUE(hataMetni(bas + sayi + "}").starts_with("protokol: istek gövdesi çözülemedi: json: ")) << sayi;
  }
  // "-0" decodes as the integer 0 and then fails the range check, which reports that value. The
  // int64 minimum decodes but is out of range too, while 600 is accepted.
  auto i = Coz(bas + "-0}");
  EXPECT_EQ(i.hata().Metin(), "protokol: istek: zaman_asimi_sn aralık dışı: 0");
  i = Coz(bas + "-9223372036854775808}");
  EXPECT_EQ(i.hata().Metin(), "protokol: istek: zaman_asimi_sn aralık dışı: -9223372036854775808");
  EXPECT_NE(olarak<Istek>(Coz(bas + "600}")), nullptr);

  auto s = Coz(R"({"tip":"sonuc","oturum_id":"s","komut_id":"k","ok":true,"alanlar":)"
               R"({"a":30,"b":30.0,"c":3e1,"d":-0,"e":1e-400,"f":[1,"x",null,{"g":false}],"h":null}})");
  const Sonuc* sonuc = olarak<Sonuc>(s);
  ASSERT_NE(sonuc, nullptr);
  const Harita& a = sonuc->Alanlar;
  // Inside alanlar every number becomes a double, so 30, 30.0 and 3e1 are the same value. -0 keeps
  // its sign, and 1e-400 underflows to 0.
  for (const char* k : {"a", "b", "c"}) {
    ASSERT_NE(a.at(k).Sayi(), nullptr) << k;
    EXPECT_EQ(*a.at(k).Sayi(), 30.0);
  }
  EXPECT_TRUE(std::signbit(*a.at("d").Sayi()));
  EXPECT_EQ(*a.at("e").Sayi(), 0.0);
  EXPECT_EQ(a.at("f"), Deger(Liste{1.0, "x", nullptr, Harita{{"g", false}}}));
  EXPECT_TRUE(a.at("h").BosMu());

  // 1000e306 is too large for a double, so decoding fails when the number lands in alanlar.
  EXPECT_TRUE(hataMetni(R"({"tip":"sonuc","oturum_id":"s","komut_id":"k","ok":true,"alanlar":{"a":1000e306}})")
                  .starts_with("protokol: sonuc gövdesi çözülemedi: "));
  // The same number under a member that no field takes is skipped.
  EXPECT_EQ(hataMetni(R"({"tip":"kilit_ac","x":{"a":1000e306}})"), "");
}

TEST(Coz, TextsAreUnescapedAndRepaired) {
  auto s = Coz("{\"tip\":\"sonuc\",\"oturum_id\":\"s\",\"komut_id\":\"k\",\"ok\":true,"
               "\"ozet\":\"\\u003c\\u00e7\\ud83d\\ude00\\/ x\xff\","
               "\"alanlar\":{\"k\xfe\":\"v\xc3\",\"\\u0000\":\"\\\"\"}}");
  const Sonuc* sonuc = olarak<Sonuc>(s);
  ASSERT_NE(sonuc, nullptr);
  EXPECT_EQ(sonuc->Ozet, "<\xc3\xa7\xf0\x9f\x98\x80/ x\xef\xbf\xbd");
  EXPECT_EQ(sonuc->Alanlar, (Harita{{"k\xef\xbf\xbd", "v\xef\xbf\xbd"}, {std::string(1, '\0'), "\""}}));
}

TEST(Coz, EnvelopeErrors) {
  const std::string bos = "protokol: `tip` alanı boş";
  const struct {
    // A missing, empty or null tip, and a null frame, give the empty-tip text. A non-string tip, a
    // duplicate tip of another type, trailing data, NUL bytes, a raw tab, a trailing comma, empty
    // input, a lone surrogate and 20000 nested arrays are envelope errors. An unknown tip is
    // quoted, escaped and cut to 32 characters plus an ellipsis.
    std::string cerceve;
    std::string beklenen;  // exact text, or a prefix when it ends in ": "
  } cases[] = {
      {R"({"tip":""})", bos},
      {"{}", bos},
      {"null", bos},
      {R"({"tip":null})", bos},
      {"[]", "protokol: zarf çözülemedi: "},
      {R"({"tip":1})", "protokol: zarf çözülemedi: "},
      {R"({"tip":"kapat","tip":["x"]})", "protokol: zarf çözülemedi: "},
      {R"({"tip":"kilit_ac"} {})", "protokol: zarf çözülemedi: "},
      {R"({"tip":"kilit_ac"}x)", "protokol: zarf çözülemedi: "},
      {std::string("{\"tip\":\"kilit_ac\"}\0", 19), "protokol: zarf çözülemedi: "},
      {std::string("{\"tip\":\"kilit\0_ac\"}", 19), "protokol: zarf çözülemedi: "},
      {"{\"tip\":\"kilit\tac\"}", "protokol: zarf çözülemedi: "},
      {R"({"tip":"kilit_ac",})", "protokol: zarf çözülemedi: "},
      {"", "protokol: zarf çözülemedi: "},
      {R"({"tip":"\ud800"})", "protokol: zarf çözülemedi: "},
      {std::string(20000, '[') + std::string(20000, ']'), "protokol: zarf çözülemedi: "},
      {R"({"tip":"Kayit"})", "protokol: bilinmeyen mesaj tipi: \"Kayit\""},
      {R"({"tip":"0123456789012345678901234567890123456789"})",
       "protokol: bilinmeyen mesaj tipi: \"01234567890123456789012345678901…\""},
      {R"({"tip":"a\"b\n"})", "protokol: bilinmeyen mesaj tipi: \"a\\\"b\\n\""},
      {R"({"tip":"karar","oturum_id":"s1","onay":"evet"})", "protokol: karar gövdesi çözülemedi: "},
      {R"({"tip":"karar","oturum_id":"s1","onay":true,"neden":"kilitli"})",
       "protokol: karar: onay=true iken neden boş olmalı"},
      {R"({"tip":"istek","komutlar":"vpn_durumu"})", "protokol: istek gövdesi çözülemedi: "},
      {R"({"tip":"istek","komutlar":[1]})", "protokol: istek gövdesi çözülemedi: "},
      {R"({"tip":"sonuc","alanlar":[]})", "protokol: sonuc gövdesi çözülemedi: "},
  };
  for (const auto& c : cases) {
    const std::string metin = hataMetni(c.cerceve);
    // A prefix row also needs some detail after the ": ", so a bare prefix fails.
    if (c.beklenen.ends_with(": ")) {
      EXPECT_TRUE(metin.starts_with(c.beklenen) && metin.size() > c.beklenen.size())
          << c.cerceve.substr(0, 60) << " -> " << metin;
    } else {
      EXPECT_EQ(metin, c.beklenen) << c.cerceve.substr(0, 60);
    }
    auto zarf = ZarfCoz(c.cerceve);
    // Envelope-level errors come out of ZarfCoz with the same text. For every other row ZarfCoz
    // succeeds, and the same body error appears only once Mesaj() runs.
    if (c.beklenen.starts_with("protokol: zarf") || c.beklenen == bos) {
      EXPECT_EQ(zarf.Tamam() ? std::string() : zarf.hata().Metin(), metin) << c.cerceve.substr(0, 60);
    } else {
      ASSERT_TAMAM(zarf);
      auto m = zarf->Mesaj();
      EXPECT_EQ(m.Tamam() ? std::string() : m.hata().Metin(), metin);
    }
  }
  // Only an unknown tip carries ErrBilinmeyenMesajTipi; a known tip whose body fails does not.
  auto b = Coz(R"({"tip":"kayit_ok2"})");
  EXPECT_TRUE(b.hata().Iceriyor(ErrBilinmeyenMesajTipi()));
  EXPECT_FALSE(Coz(R"({"tip":"karar"})").hata().Iceriyor(ErrBilinmeyenMesajTipi()));
}

TEST(Coz, LongTextTakenFromTheFrameHonoursTheLaterMember) {
  const std::string uzun(6000, 'B');
  const std::string bas = R"({"tip":"sonuc","oturum_id":"s","komut_id":"k","ok":true,"ekran_no":1,"ekran_sayisi":1,)";
  const struct {
    std::string govde;
    std::string beklenen;
  } cases[] = {
      {R"("veri_b64":")" + uzun + R"(","veri_b64":"QUJD"})", "QUJD"},
      {R"("veri_b64":"QUJD","VERI_B64":")" + uzun + R"("})", uzun},
      {R"("veri_b64":")" + uzun + R"(","veri_b64":null,"x":")" + uzun + "AAAA\"}", uzun},
  };
  // The later-wins rule still holds when the earlier veri_b64 is long: a short later value
  // replaces it, and a later null leaves it. Another long member after it does not change it.
  for (const auto& c : cases) {
    auto m = Coz(bas + c.govde);
    const Sonuc* s = olarak<Sonuc>(m);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->VeriB64, c.beklenen);
  }
}

TEST(Zarf, MesajOfAHandMadeEnvelope) {
  // A hand-built envelope goes through the same body decoding. Bad JSON in Ham gives the body
  // error and an unknown Tip the unknown-type error, while a kilit_ac body of null is accepted.
  Zarf z;
  z.Tip = "kapat";
  z.Ham = "{bozuk";
  EXPECT_TRUE(z.Mesaj().hata().Metin().starts_with("protokol: kapat gövdesi çözülemedi: json: "));
  z.Tip = "yok";
  EXPECT_TRUE(z.Mesaj().hata().Iceriyor(ErrBilinmeyenMesajTipi()));
  z.Tip = "kilit_ac";
  z.Ham = "null";
  EXPECT_TRUE(z.Mesaj().Tamam());
}

}  // namespace
}  // namespace yorvel::protokol

namespace yorvel::protokol {
namespace {

TEST(Coz, NestingLimit) {
  // The root object and "alanlar" are two levels; the lists inside make up the rest.
  auto cerceve = [](int derinlik) {
    // cerceve(1000) holds 998 '[' inside the two objects, 1000 levels in all, and it decodes and
    // repacks to the same bytes. One more level goes past the limit and is reported as an envelope
    // error.
    return R"({"tip":"sonuc","oturum_id":"s","komut_id":"k","ok":true,"alanlar":{"a":)" +
           std::string(derinlik - 2, '[') + std::string(derinlik - 2, ']') + "}}";
  };
  auto derin = Coz(cerceve(1000));
  ASSERT_TAMAM(derin);
  EXPECT_EQ(paket(**derin), cerceve(1000));
  EXPECT_TRUE(Coz(cerceve(1001)).hata().Metin().starts_with("protokol: zarf çözülemedi: json: "));
}

}  // namespace
}  // namespace yorvel::protokol
