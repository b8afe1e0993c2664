/*
 * Runs the registration handshake and the alias request over a Kanal. kayitOl writes Kayit, waits
 * for Meydan, signs a message built from the challenge, writes Imza, then waits for KayitOk. A
 * KayitHata at either step is turned into an error by kayitHatasiCevir. The two named errors are
 * function-local statics, so each call returns the same object. takmaAdIste runs after a
 * successful registration and sends at most one TakmaAd message.
 */
#include "baglanti/kaydolma.h"

#include <chrono>
#include <string>

#include "protokol/imza.h"
#include "protokol/kurallar.h"

namespace yorvel::baglanti {
namespace {

// Each answer gets its own 5 s, so the two waits together may take up to 10 s, apart from the
// writes.
constexpr std::chrono::seconds kKayitAdimSuresi{5};

// Only "cakisma" and "guncelle" become the shared errors the supervisor tests for. Any other
// reason stays readable in the message, and it neither renews the key nor stops the client.
Hata kayitHatasiCevir(const protokol::KayitHata& kh) {
  if (kh.Neden == "cakisma") return ErrKodCakismasi();
  if (kh.Neden == "guncelle") return ErrGuncellemeGerekli();
  return Hata::Yeni("baglanti: kayıt reddedildi: " + kh.Neden);
}

// The relay's next answer, awaited for one step of the handshake.
Beklenen<protokol::MesajPtr> adimCevabi(const BaglamPtr& baglam, Kanal& kanal) {
  auto [ctx, birak] = Baglam::Sureli(baglam, kKayitAdimSuresi);
  auto m = kanal.Oku(ctx);
  birak();
  return m;
}

}  // namespace

// Created once on first use; every call returns this same object.
const Hata& ErrGuncellemeGerekli() {
  static const Hata h = Hata::Yeni("baglanti: istemci sürümü güncellenmeli");
  return h;
}

const Hata& ErrKodCakismasi() {
  static const Hata h = Hata::Yeni("baglanti: kod çakışması, anahtar yenilenecek");
  return h;
}

Beklenen<protokol::KayitOk> kayitOl(const BaglamPtr& baglam, Kanal& kanal, const Yapilandirma& yap) {
  // The ring is held in a local, so the hash, the public key and the signature all come from one
  // ring.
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
  if (Hata h = kanal.Yaz(baglam, kayit)) return h;

  auto cevap = adimCevabi(baglam, kanal);
  if (!cevap) return Hata::Sar("baglanti: meydan beklenirken: ", cevap.hata());
  // A refusal may come instead of the challenge, before any signature is asked for.
  if (auto* kh = dynamic_cast<const protokol::KayitHata*>(cevap->get())) return kayitHatasiCevir(*kh);
  const auto* meydan = dynamic_cast<const protokol::Meydan*>(cevap->get());
  if (!meydan) return Hata::Yeni("baglanti: meydan yerine " + std::string((*cevap)->MesajTipi()) + " geldi");

  auto nonce = protokol::NonceCoz(meydan->Nonce);
  if (!nonce) return Hata::Sar("baglanti: nonce: ", nonce.hata());
  auto host = protokol::RelayHost(yap.RelayURL);
  if (!host) return Hata::Sar("baglanti: relay host: ", host.hata());
  // The signed bytes are built from the decoded nonce, the host taken from yap.RelayURL and the
  // challenge's Zaman.
  const Baytlar ileti = protokol::MeydanMesaji(*nonce, *host, meydan->Zaman);
  auto imza = anahtarlik->Imzala(ileti);
  if (!imza) return Hata::Sar("baglanti: imzalama: ", imza.hata());

  protokol::Imza imzaMesaji;
  imzaMesaji.Imza = *imza;
  if (Hata h = kanal.Yaz(baglam, imzaMesaji)) return h;

  cevap = adimCevabi(baglam, kanal);
  if (!cevap) return Hata::Sar("baglanti: kayıt sonucu beklenirken: ", cevap.hata());
  // The message is copied out, because cevap owns it and goes out of scope on return.
  if (auto* ok = dynamic_cast<const protokol::KayitOk*>(cevap->get())) return *ok;
  if (auto* kh = dynamic_cast<const protokol::KayitHata*>(cevap->get())) return kayitHatasiCevir(*kh);
  return Hata::Yeni("baglanti: kayıt sonucu yerine " + std::string((*cevap)->MesajTipi()) + " geldi");
}

Hata takmaAdIste(const BaglamPtr& baglam, Kanal& kanal, const Yapilandirma& yap, const std::string& kayitli,
                 const Gunlukcu& log) {
  // Neither an alias nor its removal is configured: nothing is sent and TakmaAdSonuc is not
  // called.
  if (yap.TakmaAd.empty() && !yap.TakmaAdSil) return {};
  // Removal wins over a configured alias and is asked for with an empty name.
  const std::string istenen = yap.TakmaAdSil ? std::string() : yap.TakmaAd;
  auto normal = protokol::TakmaAdNormalize(istenen);
  // A name that fails to normalise is not compared and is sent as is. If normalising "" gives "",
  // a removal while no alias is registered sends nothing.
  if (normal && *normal == kayitli) {
    log.Bilgi("takma ad zaten kayıtlı", {Alan("takma_ad", kayitli)});
    if (yap.TakmaAdSonuc) {
      protokol::TakmaAdSonuc yerel;
      yerel.Ok = true;
      yerel.TakmaAd = kayitli;
      // The presenter hears a success built here, with Ok set and the registered name, in place of
      // a relay answer.
      yap.TakmaAdSonuc(yerel);
    }
    return {};
  }
  log.Bilgi("takma ad isteği gönderiliyor", {Alan("silme", istenen.empty())});
  protokol::TakmaAd istek;
  istek.TakmaAd = istenen;  // as configured: the relay normalises it
  return kanal.Yaz(baglam, istek);
}

}  // namespace yorvel::baglanti
