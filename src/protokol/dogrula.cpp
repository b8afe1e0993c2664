// The limits of every message, checked in a fixed order; the first broken rule is reported.
#include <algorithm>
#include <string>

#include "protokol/base64.h"
#include "protokol/imza.h"
#include "protokol/katalog.h"
#include "protokol/kurallar.h"
#include "protokol/mesaj.h"
#include "temel/metin.h"

namespace yorvel::protokol {
namespace {

// Upper bound on the entries in Sonuc::Alanlar.
constexpr std::size_t kEnCokAlan = 32;
// Upper bound on the base64 text in veri_b64, counted in characters; 12 MiB of text decodes to at
// most 9 MiB.
constexpr std::size_t kEnCokVeri = 12u * 1024 * 1024;

// Common message for the reason checks of KayitHata, Karar, Kapat and TakmaAdSonuc.
Hata nedenGecersiz(std::string_view neden) {
  return Hata::Yeni("neden geçersiz: " + Tirnakla(kisalt(neden, 32)));
}

}  // namespace

Hata Kayit::Dogrula() const {
  if (Proto < 1) return Hata::Yeni("proto geçersiz: " + std::to_string(Proto));
  // The pubkey is decoded only to test it, and the error from PubkeyCoz is passed on unchanged.
  if (auto k = PubkeyCoz(Pubkey); !k) return k.hata();
  if (!PlatformGecerli(Platform)) return Hata::Yeni("platform geçersiz: " + Tirnakla(kisalt(Platform, 16)));
  if (Hata h = metinSinir("ad", Ad, 64, false)) return h;
  if (Hata h = metinSinir("surum", Surum, 32, false)) return h;
  // The capability list is optional: an absent one passes, and a present one is checked for its
  // count, known names and repeats.
  if (Yetenekler) {
    const auto& y = *Yetenekler;
    if (y.size() > kEnCokYetenek) return Hata::Yeni("yetenekler fazla: " + std::to_string(y.size()));
    for (auto it = y.begin(); it != y.end(); ++it) {
      if (!KomutGecerli(*it)) return Hata::Yeni("yetenek bilinmiyor: " + Tirnakla(kisalt(*it, 32)));
      // Only the entries before `it` are searched, so the second copy of a name is the one
      // reported. The cost grows with the square of the count, which kEnCokYetenek bounds.
      if (std::find(y.begin(), it, *it) != it) return Hata::Yeni("yetenek tekrar: " + Tirnakla(kisalt(*it, 32)));
    }
  }
  if (!AnahtarOzetiGecerli(AnahtarOzeti)) return Hata::Yeni("anahtar_ozeti 64 hex ya da boş olmalı");
  return {};
}

Hata Meydan::Dogrula() const {
  if (auto n = NonceCoz(Nonce); !n) return n.hata();
  // Zaman is only bounded to 1..40 bytes; its format is not parsed here.
  if (Zaman.empty() || Zaman.size() > 40) return Hata::Yeni("zaman geçersiz");
  return {};
}

Hata Imza::Dogrula() const {
  std::size_t uzunluk = 0;
  // Base64Gecerli reports the decoded size without building the bytes, so a signature of the wrong
  // length fails before anything is allocated.
  if (!Base64Gecerli(Imza, &uzunluk) || uzunluk != 64) return Hata::Yeni("imza 64 bayt base64 olmalı");
  return {};
}

Hata KayitOk::Dogrula() const {
  if (!KodGecerli(Kod)) return Hata::Yeni("kod 6 hane olmalı");
  if (!TakmaAdGecerli(TakmaAd)) return Hata::Yeni("takma_ad normalize biçimde değil");
  return {};
}

Hata KayitHata::Dogrula() const {
  if (!KayitHataNedeniGecerli(Neden)) return nedenGecersiz(Neden);
  if (URL.empty()) return {};
  if (Neden != "guncelle") return Hata::Yeni("url yalnız guncelle ile");
  if (URL.size() > 256 || !URL.starts_with("https://")) return Hata::Yeni("url https ve kısa olmalı");
  return {};
}

Hata Istek::Dogrula() const {
  if (Hata h = idSinir("oturum_id", OturumID, kIdSiniri)) return h;
  if (Metin.empty()) return Hata::Yeni("metin boş");
  if (Hata h = metinSinir("metin", Metin, 1000, true)) return h;
  if (Hata h = KomutListesiDogrula(Komutlar)) return h;
  // The timeout must be 1 to 600 seconds inclusive, so 0 and 601 both fail.
  if (ZamanAsimiSn < 1 || ZamanAsimiSn > 600) {
    return Hata::Yeni("zaman_asimi_sn aralık dışı: " + std::to_string(ZamanAsimiSn));
  }
  return {};
}

Hata Karar::Dogrula() const {
  if (Hata h = idSinir("oturum_id", OturumID, kIdSiniri)) return h;
  // An approval must carry no reason, while a refusal needs one from the accepted set.
  if (Onay) {
    if (!Neden.empty()) return Hata::Yeni("onay=true iken neden boş olmalı");
  } else if (!KararNedeniGecerli(Neden)) {
    return nedenGecersiz(Neden);
  }
  return {};
}

Hata Komut::Dogrula() const {
  if (Hata h = idSinir("oturum_id", OturumID, kIdSiniri)) return h;
  if (Hata h = idSinir("komut_id", KomutID, kIdSiniri)) return h;
  return KomutParametreDogrula(Komut, Parametreler);
}

// The member named Hata hides the type inside Sonuc. The return type is qualified, the using line
// brings the type back, and the member is reached as this->Hata.
yorvel::Hata Sonuc::Dogrula() const {
  using yorvel::Hata;
  if (Hata h = idSinir("oturum_id", OturumID, kIdSiniri)) return h;
  if (Hata h = idSinir("komut_id", KomutID, kIdSiniri)) return h;
  // A failed result must explain itself; a successful one may still carry error text within the
  // 120 limit.
  if (!Ok && this->Hata.empty()) return Hata::Yeni("ok=false iken hata boş olamaz");
  if (Hata h = metinSinir("hata", this->Hata, 120, false)) return h;
  if (Hata h = metinSinir("ozet", Ozet, 500, false)) return h;
  if (Alanlar.size() > kEnCokAlan) return Hata::Yeni("alanlar fazla");
  if (EkranNo < 0 || EkranNo > kEnCokEkran || EkranSayisi < 0 || EkranSayisi > kEnCokEkran) {
    return Hata::Yeni("ekran_no/ekran_sayisi aralık dışı");
  }
  // Either both are zero, meaning no screenshot, or both are set with EkranNo not above
  // EkranSayisi. For example, 2 of 3 passes, while 0 of 3 and 3 of 2 fail.
  if ((EkranNo == 0) != (EkranSayisi == 0) || EkranSayisi < EkranNo) {
    return Hata::Yeni("ekran_no ile ekran_sayisi tutarsız");
  }
  // Image data is tested only when present: it needs a screenshot, a size within kEnCokVeri, and
  // strict base64. The size test comes first, so an oversized text is never scanned.
  if (!VeriB64.empty()) {
    if (EkranSayisi == 0) return Hata::Yeni("veri_b64 yalnız ekran görüntüsüyle");
    if (VeriB64.size() > kEnCokVeri) return Hata::Yeni("veri_b64 çok büyük");
    if (!Base64Gecerli(VeriB64)) return Hata::Yeni("veri_b64 std base64 değil");
  }
  return {};
}

Hata Kapat::Dogrula() const {
  if (Hata h = idSinir("oturum_id", OturumID, kIdSiniri)) return h;
  if (!KapatNedeniGecerli(Neden)) return nedenGecersiz(Neden);
  return {};
}

// The request side only bounds the alias length; the normalized form is checked in KayitOk and
// TakmaAdSonuc.
Hata TakmaAd::Dogrula() const { return metinSinir("takma_ad", TakmaAd, 64, false); }

// The alias is checked before the outcome, on success as well as on failure.
Hata TakmaAdSonuc::Dogrula() const {
  if (!TakmaAdGecerli(TakmaAd)) return Hata::Yeni("takma_ad normalize biçimde değil");
  if (Ok) {
    if (!Neden.empty()) return Hata::Yeni("ok=true iken neden boş olmalı");
  } else if (!TakmaAdSonucNedeniGecerli(Neden)) {
    return nedenGecersiz(Neden);
  }
  return {};
}

}  // namespace yorvel::protokol
