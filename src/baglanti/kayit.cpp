// Registration on a new connection (key, challenge, signature, code) and the once-per-process
// alias request.
#include <chrono>
#include <string>

#include "baglanti/istemci.h"
#include "protokol/imza.h"
#include "protokol/kurallar.h"

namespace yorvel::baglanti {
namespace {

// Each of the two answers gets 5 s of its own, counted from just before its read.
constexpr std::chrono::seconds kKayitAdimSuresi{5};

// "cakisma" and "guncelle" become the shared errors the caller tests for; any other reason stays
// readable in the message.
Hata kayitHatasiCevir(const protokol::KayitHata& kh) {
  if (kh.Neden == "cakisma") return ErrKodCakismasi();
  if (kh.Neden == "guncelle") return ErrGuncellemeGerekli();
  return Hata::Yeni("baglanti: kayıt reddedildi: " + kh.Neden);
}

}  // namespace

// The handshake runs on the raw connection b: Kayit goes out, then Meydan or KayitHata comes back,
// then Imza goes out, then KayitOk or KayitHata comes back. Every write goes through yaz and every
// read through oku.
Beklenen<protokol::KayitOk> Istemci::kayitOl(const BaglamPtr& baglam, const BaglantiPtr& b) {
  // One local copy of the ring supplies the hash, the public key and the signature.
  const auto anahtarlik = yap.Anahtarlik;
  if (!anahtarlik) return Hata::Yeni("baglanti: kurulum özeti: anahtarlık yok");
  auto ozet = anahtarlik->KurulumAnahtariOzeti();
  if (!ozet) return Hata::Sar("baglanti: kurulum özeti: ", ozet.hata());

  protokol::Kayit kayit;
  kayit.Proto = 1;
  kayit.Pubkey = anahtarlik->Pubkey();
  kayit.Platform = yap.Platform;
  kayit.Ad = yap.Ad;
  kayit.Surum = yap.Surum;
  kayit.Yetenekler = yap.Yetenekler;
  kayit.AnahtarOzeti = *ozet;
  kayit.UI = yap.UI;
  if (Hata h = yaz(baglam, b, kayit)) return h;

  protokol::MesajPtr cevap;
  {
    auto [ctx, birak] = Baglam::Sureli(baglam, kKayitAdimSuresi);
    auto m = oku(ctx, b);
    // The narrower context is released right after the read, before the answer is looked at,
    // whether the read succeeded or not.
    birak();
    if (!m) return Hata::Sar("baglanti: meydan beklenirken: ", m.hata());
    cevap = std::move(*m);
  }
  // This is checked before the challenge cast, so a refusal reports its own reason rather than
  // "meydan yerine ... geldi".
  if (auto* kh = dynamic_cast<const protokol::KayitHata*>(cevap.get())) return kayitHatasiCevir(*kh);
  const auto* meydan = dynamic_cast<const protokol::Meydan*>(cevap.get());
  if (!meydan) return Hata::Yeni("baglanti: meydan yerine " + std::string(cevap->MesajTipi()) + " geldi");

  auto nonce = protokol::NonceCoz(meydan->Nonce);
  if (!nonce) return Hata::Sar("baglanti: nonce: ", nonce.hata());
  auto host = protokol::RelayHost(yap.RelayURL);
  if (!host) return Hata::Sar("baglanti: relay host: ", host.hata());
  // The signed bytes combine the decoded nonce, the host of yap.RelayURL and the challenge's
  // Zaman.
  const Baytlar ileti = protokol::MeydanMesaji(*nonce, *host, meydan->Zaman);
  auto imza = anahtarlik->Imzala(ileti);
  if (!imza) return Hata::Sar("baglanti: imzalama: ", imza.hata());

  protokol::Imza imzaMesaji;
  imzaMesaji.Imza = *imza;
  if (Hata h = yaz(baglam, b, imzaMesaji)) return h;

  {
    auto [ctx, birak] = Baglam::Sureli(baglam, kKayitAdimSuresi);
    auto m = oku(ctx, b);
    birak();
    if (!m) return Hata::Sar("baglanti: kayıt sonucu beklenirken: ", m.hata());
    cevap = std::move(*m);
  }
  // The success message is copied out, because cevap owns it.
  if (auto* ok = dynamic_cast<const protokol::KayitOk*>(cevap.get())) return *ok;
  if (auto* kh = dynamic_cast<const protokol::KayitHata*>(cevap.get())) return kayitHatasiCevir(*kh);
  return Hata::Yeni("baglanti: kayıt sonucu yerine " + std::string(cevap->MesajTipi()) + " geldi");
}

Hata Istemci::takmaAdIsteGerekiyorsa(const BaglamPtr& baglam, const BaglantiPtr& b,
                                     const std::string& kayitli) {
  // Returning before the flag is taken means that, when nothing is configured, the once-only flag
  // stays unset.
  if (yap.TakmaAd.empty() && !yap.TakmaAdSil) return {};
  {
    // The flag is set under takmaAdKilit before anything is sent. Later or concurrent calls then
    // return at once, even if this call fails to write, so the request is tried at most once.
    std::lock_guard k(takmaAdKilit);
    if (takmaAdGonderildi) return {};
    takmaAdGonderildi = true;
  }
  const std::string istenen = yap.TakmaAdSil ? std::string() : yap.TakmaAd;
  auto normal = protokol::TakmaAdNormalize(istenen);
  // When the wanted name already is the registered one, nothing is sent. Removal while none is
  // registered counts the same if normalising "" gives "".
  if (normal && *normal == kayitli) {
    log->Bilgi("takma ad zaten kayıtlı", {Alan("takma_ad", kayitli)});
    if (yap.TakmaAdSonuc) {
      protokol::TakmaAdSonuc yerel;
      yerel.Ok = true;
      yerel.TakmaAd = kayitli;
      // The callback hears a success built here, with Ok set and the registered name.
      yap.TakmaAdSonuc(yerel);
    }
    return {};
  }
  log->Bilgi("takma ad isteği gönderiliyor", {Alan("silme", istenen.empty())});
  protokol::TakmaAd istek;
  istek.TakmaAd = istenen;  // as configured: the relay normalises it
  // A write error goes back to the caller, and the flag stays set.
  return yaz(baglam, b, istek);
}

}  // namespace yorvel::baglanti
