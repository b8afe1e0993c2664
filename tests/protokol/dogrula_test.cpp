/*
 * Table-driven check of message validation. Each case takes a valid base message, changes one
 * field, and compares the exact text from Dogrula with the expected one; an empty text means the
 * message is accepted. Every rejected message must also fail Paketle, which reports the same text
 * behind a prefix naming the message type. Paired cases such as 64 and 65 characters, 1000 and
 * 1001, or 32 and 33 fields pin both sides of each limit.
 */
#include <gtest/gtest.h>

#include <functional>

#include "ornekler.h"
#include "protokol/mesaj.h"

namespace yorvel::protokol {
namespace {

// Ile returns a builder, not a message. taban is captured by value, and each call copies it into a
// new T, applies the change and hands it over as MesajPtr, so no case sees another's change. T
// must convert to the type MesajPtr holds.
template <class T>
std::function<MesajPtr()> Ile(T taban, std::function<void(T&)> degistir) {
  return [taban, degistir] {
    auto m = std::make_unique<T>(taban);
    degistir(*m);
    return MesajPtr(std::move(m));
  };
}

// Builds text from repeated multi-byte characters, which shows that limits count characters, not
// bytes. "ş" is two bytes in UTF-8, so 64 of them make 128 bytes, yet "ad 64 harf" is accepted
// while 65 single-byte letters are refused. Likewise 1000 "ğ" (2000 bytes) pass for metin and 1001
// do not.
std::string tekrarla(std::string_view s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

TEST(Dogrula, RulesAndTheirTexts) {
  // The samples from ornek must be valid as they stand; the first case, with no change, checks
  // that for Kayit.
  const Sonuc sonuc = ornek::GecerliSonuc();
  const Kayit kayit = ornek::GecerliKayit();
  const Istek istek = ornek::GecerliIstek();
  const Karar karar = ornek::GecerliKarar();
  // Messages without a sample are built here field by field to serve as bases for the cases below.
  KayitHata kh;
  kh.Neden = "guncelle";
  Kapat kapat;
  kapat.OturumID = "s1";
  kapat.Neden = "tamam";
  TakmaAdSonuc tas;
  tas.Ok = true;
  KayitOk ok;
  ok.Kod = "123456";
  const std::string kirk(40, 'x');
  // A value quoted in an error text appears cut short: the 40-character string shows as its first
  // 32 characters and an ellipsis, in quotes. The cut is not the same for every field: the
  // 23-character "Windows 11 Professional" appears as its first 16 characters, "Windows 11
  // Profe…".
  const std::string kirkKisa = "\"" + std::string(32, 'x') + "…\"";

  const struct {
    // Label streamed with a failed expectation to tell which case it was.
    const char* ad;
    // Called once per case in the loop, so each run works on a fresh message.
    std::function<MesajPtr()> yap;
    // Exact text Dogrula must give; empty means accepted. Absence is not treated alike: Kayit
    // without Yetenekler is accepted, while Istek without Komutlar fails just as an empty list
    // does.
    std::string beklenen;
  } cases[] = {
      // Kayit
      {"kayit gecerli", Ile<Kayit>(kayit, [](Kayit&) {}), ""},
      {"proto", Ile<Kayit>(kayit, [](Kayit& k) { k.Proto = 0; }), "proto geçersiz: 0"},
      {"pubkey", Ile<Kayit>(kayit, [](Kayit& k) { k.Pubkey = "AAAA"; }), "protokol: pubkey 32 bayt base64 olmalı"},
      {"platform", Ile<Kayit>(kayit, [](Kayit& k) { k.Platform = "Windows 11 Professional"; }),
       "platform geçersiz: \"Windows 11 Profe…\""},
      {"ad uzun", Ile<Kayit>(kayit, [](Kayit& k) { k.Ad = std::string(65, 'a'); }), "ad çok uzun (>64)"},
      {"ad 64 harf", Ile<Kayit>(kayit, [](Kayit& k) { k.Ad = tekrarla("ş", 64); }), ""},
      {"ad utf8", Ile<Kayit>(kayit, [](Kayit& k) { k.Ad = "a\xff"; }), "ad geçerli UTF-8 değil"},
      {"surum", Ile<Kayit>(kayit, [](Kayit& k) { k.Surum = "1\n2"; }), "surum kontrol karakteri içeriyor"},
      {"yetenek sayisi", Ile<Kayit>(kayit, [](Kayit& k) { k.Yetenekler = std::vector<std::string>(17, "vpn_durumu"); }),
       "yetenekler fazla: 17"},
      {"yetenek bilinmiyor", Ile<Kayit>(kayit, [](Kayit& k) { k.Yetenekler = std::vector<std::string>{"VPN_DURUMU"}; }),
       "yetenek bilinmiyor: \"VPN_DURUMU\""},
      {"yetenek tekrar",
       Ile<Kayit>(kayit, [](Kayit& k) { k.Yetenekler = std::vector<std::string>{"vpn_durumu", "disk_durumu", "vpn_durumu"}; }),
       "yetenek tekrar: \"vpn_durumu\""},
      {"yetenek yok", Ile<Kayit>(kayit, [](Kayit& k) { k.Yetenekler.reset(); }), ""},
      {"ozet buyuk harf", Ile<Kayit>(kayit, [](Kayit& k) { k.AnahtarOzeti = std::string(64, 'A'); }),
       "anahtar_ozeti 64 hex ya da boş olmalı"},
      {"ozet 63", Ile<Kayit>(kayit, [](Kayit& k) { k.AnahtarOzeti = std::string(63, 'a'); }),
       "anahtar_ozeti 64 hex ya da boş olmalı"},
      // Meydan, Imza, KayitOk
      {"nonce", Ile<Meydan>(ornek::GecerliMeydan(), [](Meydan& m) { m.Nonce = ornek::kImza; }),
       "protokol: nonce 32 bayt base64 olmalı"},
      {"zaman bos", Ile<Meydan>(ornek::GecerliMeydan(), [](Meydan& m) { m.Zaman.clear(); }), "zaman geçersiz"},
      {"zaman 41", Ile<Meydan>(ornek::GecerliMeydan(), [](Meydan& m) { m.Zaman = std::string(41, '1'); }),
       "zaman geçersiz"},
      {"imza", Ile<Imza>(Imza{}, [](Imza& i) { i.Imza = ornek::kAnahtar; }), "imza 64 bayt base64 olmalı"},
      {"kod", Ile<KayitOk>(ok, [](KayitOk& k) { k.Kod = "12345a"; }), "kod 6 hane olmalı"},
      {"takma ad buyuk", Ile<KayitOk>(ok, [](KayitOk& k) { k.TakmaAd = "Cagri"; }), "takma_ad normalize biçimde değil"},
      {"takma ad tire", Ile<KayitOk>(ok, [](KayitOk& k) { k.TakmaAd = "ali-veli"; }), "takma_ad normalize biçimde değil"},
      // KayitHata
      {"kh neden", Ile<KayitHata>(kh, [&](KayitHata& k) { k.Neden = kirk; }), "neden geçersiz: " + kirkKisa},
      {"kh url http", Ile<KayitHata>(kh, [](KayitHata& k) { k.URL = "http://a.example/"; }), "url https ve kısa olmalı"},
      {"kh url 257", Ile<KayitHata>(kh, [](KayitHata& k) { k.URL = "https://" + std::string(249, 'a'); }),
       "url https ve kısa olmalı"},
      {"kh url 256", Ile<KayitHata>(kh, [](KayitHata& k) { k.URL = "https://" + std::string(248, 'a'); }), ""},
      {"kh url dolu", Ile<KayitHata>(kh, [](KayitHata& k) { k.Neden = "dolu"; k.URL = "https://a"; }),
       "url yalnız guncelle ile"},
      // Istek
      {"oturum 64", Ile<Istek>(istek, [](Istek& i) { i.OturumID = std::string(64, 'Z'); }), ""},
      {"oturum 65", Ile<Istek>(istek, [](Istek& i) { i.OturumID = std::string(65, 'Z'); }), "oturum_id çok uzun"},
      {"oturum nokta", Ile<Istek>(istek, [](Istek& i) { i.OturumID = "a.b"; }), "oturum_id geçersiz karakter"},
      {"metin bos", Ile<Istek>(istek, [](Istek& i) { i.Metin.clear(); }), "metin boş"},
      {"metin sekme", Ile<Istek>(istek, [](Istek& i) { i.Metin = "a\tb"; }), "metin kontrol karakteri içeriyor"},
      {"metin cr", Ile<Istek>(istek, [](Istek& i) { i.Metin = "a\r\nb"; }), "metin kontrol karakteri içeriyor"},
      {"metin 1000", Ile<Istek>(istek, [](Istek& i) { i.Metin = tekrarla("ğ", 1000); }), ""},
      {"metin 1001", Ile<Istek>(istek, [](Istek& i) { i.Metin = tekrarla("ğ", 1001); }), "metin çok uzun (>1000)"},
      {"komutlar bos", Ile<Istek>(istek, [](Istek& i) { i.Komutlar = std::vector<std::string>{}; }), "komutlar boş"},
      {"komutlar yok", Ile<Istek>(istek, [](Istek& i) { i.Komutlar.reset(); }), "komutlar boş"},
      {"komutlar fazla",
       Ile<Istek>(istek, [](Istek& i) { i.Komutlar = std::vector<std::string>{"x1", "x2", "x3", "x4", "x5", "x6"}; }),
       "komutlar fazla: 6 > 5"},
      {"komut bilinmiyor", Ile<Istek>(istek, [&](Istek& i) { i.Komutlar = std::vector<std::string>{kirk}; }),
       "komut bilinmiyor: " + kirkKisa},
      {"komut tekrar",
       Ile<Istek>(istek, [](Istek& i) { i.Komutlar = std::vector<std::string>{"vpn_durumu", "vpn_durumu"}; }),
       "komut tekrar: \"vpn_durumu\""},
      {"zaman asimi 0", Ile<Istek>(istek, [](Istek& i) { i.ZamanAsimiSn = 0; }), "zaman_asimi_sn aralık dışı: 0"},
      {"zaman asimi 601", Ile<Istek>(istek, [](Istek& i) { i.ZamanAsimiSn = 601; }), "zaman_asimi_sn aralık dışı: 601"},
      {"zaman asimi 1", Ile<Istek>(istek, [](Istek& i) { i.ZamanAsimiSn = 1; }), ""},
      {"zaman asimi 600", Ile<Istek>(istek, [](Istek& i) { i.ZamanAsimiSn = 600; }), ""},
      // Karar
      {"karar onay neden", Ile<Karar>(karar, [](Karar& k) { k.Neden = "kilitli"; }), "onay=true iken neden boş olmalı"},
      {"karar red bos", Ile<Karar>(karar, [](Karar& k) { k.Onay = false; }), "neden geçersiz: \"\""},
      {"karar red", Ile<Karar>(karar, [](Karar& k) { k.Onay = false; k.Neden = "gosterilemedi"; }), ""},
      {"karar oturum", Ile<Karar>(karar, [](Karar& k) { k.OturumID.clear(); }), "oturum_id boş"},
      // Komut
      {"komut id", Ile<Komut>(Komut{}, [](Komut& k) { k.OturumID = "s"; k.Komut = "vpn_durumu"; }), "komut_id boş"},
      {"komut adi", Ile<Komut>(Komut{}, [](Komut& k) { k.OturumID = "s"; k.KomutID = "k"; k.Komut = "Vpn"; }),
       "komut bilinmiyor: \"Vpn\""},
      // Sonuc
      {"sonuc hata bos", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.Ok = false; }), "ok=false iken hata boş olamaz"},
      {"sonuc hata 120", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.Hata = std::string(120, 'h'); }), ""},
      {"sonuc hata 121", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.Hata = std::string(121, 'h'); }), "hata çok uzun (>120)"},
      {"sonuc ozet", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.Ozet = std::string(501, 'o'); }), "ozet çok uzun (>500)"},
      {"sonuc ozet satir", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.Ozet = "a\nb"; }), "ozet kontrol karakteri içeriyor"},
      {"alanlar 32", Ile<Sonuc>(sonuc, [](Sonuc& s) { for (int i = 0; i < 32; ++i) s.Alanlar["k" + std::to_string(i)] = i; }), ""},
      {"alanlar 33", Ile<Sonuc>(sonuc, [](Sonuc& s) { for (int i = 0; i < 33; ++i) s.Alanlar["k" + std::to_string(i)] = i; }),
       "alanlar fazla"},
      {"ekran eksi", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranNo = -1; s.EkranSayisi = 1; }), "ekran_no/ekran_sayisi aralık dışı"},
      {"ekran 17", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranNo = 1; s.EkranSayisi = 17; }), "ekran_no/ekran_sayisi aralık dışı"},
      {"ekran 2/1", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranNo = 2; s.EkranSayisi = 1; }), "ekran_no ile ekran_sayisi tutarsız"},
      {"ekran 0/1", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranSayisi = 1; }), "ekran_no ile ekran_sayisi tutarsız"},
      {"veri ekransiz", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.VeriB64 = "QUJD"; }), "veri_b64 yalnız ekran görüntüsüyle"},
      {"veri 12MiB", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranNo = s.EkranSayisi = 1; s.VeriB64 = std::string(12582912, 'A'); }), ""},
      {"veri buyuk", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranNo = s.EkranSayisi = 1; s.VeriB64 = std::string(12582916, 'A'); }),
       "veri_b64 çok büyük"},
      {"veri bozuk", Ile<Sonuc>(sonuc, [](Sonuc& s) { s.EkranNo = s.EkranSayisi = 1; s.VeriB64 = "QUJ-"; }),
       "veri_b64 std base64 değil"},
      // Kapat, TakmaAd, TakmaAdSonuc
      {"kapat neden", Ile<Kapat>(kapat, [](Kapat& k) { k.Neden = "Tamam"; }), "neden geçersiz: \"Tamam\""},
      {"kapat oturum", Ile<Kapat>(kapat, [](Kapat& k) { k.OturumID = "a b"; }), "oturum_id geçersiz karakter"},
      {"takma ad 65", Ile<TakmaAd>(TakmaAd{}, [](TakmaAd& t) { t.TakmaAd = std::string(65, 'a'); }), "takma_ad çok uzun (>64)"},
      {"takma ad yazildigi gibi", Ile<TakmaAd>(TakmaAd{}, [](TakmaAd& t) { t.TakmaAd = "Çağrı Şen"; }), ""},
      {"tas neden", Ile<TakmaAdSonuc>(tas, [](TakmaAdSonuc& t) { t.Neden = "dolu"; }), "ok=true iken neden boş olmalı"},
      {"tas red", Ile<TakmaAdSonuc>(tas, [](TakmaAdSonuc& t) { t.Ok = false; t.Neden = "kilitli"; }), "neden geçersiz: \"kilitli\""},
      {"tas ad", Ile<TakmaAdSonuc>(tas, [](TakmaAdSonuc& t) { t.TakmaAd = "abc"; }), "takma_ad normalize biçimde değil"},
  };
  for (const auto& c : cases) {
    const MesajPtr m = c.yap();
    // Whole texts are compared, so any change in wording, quoting or number formatting fails the
    // case.
    EXPECT_EQ(m->Dogrula().Metin(), c.beklenen) << c.ad;
    // Accepted messages are not packed here, so even the 12 MiB veri_b64 case goes only through
    // Dogrula.
    if (!c.beklenen.empty()) {
      // The envelope refuses to send it, naming the type.
      auto p = Paketle(m.get());
      ASSERT_FALSE(p) << c.ad;
      // The validation text follows the prefix unchanged. Texts that already begin with "protokol:
      // ", such as the pubkey and nonce ones, therefore appear with it twice, as in "protokol:
      // <type> paketlenemedi: protokol: pubkey 32 bayt base64 olmalı".
      EXPECT_EQ(p.hata().Metin(), "protokol: " + std::string(m->MesajTipi()) + " paketlenemedi: " + c.beklenen);
    }
  }
}

}  // namespace
}  // namespace yorvel::protokol
