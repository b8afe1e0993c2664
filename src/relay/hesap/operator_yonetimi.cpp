/*
 * Carries out the changes an administrator makes to operators, on top of OperatorDeposu. Each
 * function first makes any secret it needs and only then calls the store, so a failure while
 * making them leaves the store unchanged. The secrets are a TOTP secret from totp.h, or a one-time
 * password and its Argon2id hash from parola.h. The store receives the hash and the secret, while
 * the plain password and the otpauth URI go back to the caller. The yonetici role is tied to TOTP:
 * creating one always makes a secret, and TotpDegistir (when turning off) and RolAta (when giving
 * that role) refuse with ErrYoneticiTotpsuz.
 */
#include "relay/hesap/operator_yonetimi.h"

#include "relay/hesap/parola.h"
#include "relay/hesap/totp.h"

namespace yorvel::relay::hesap {
namespace {

// A new secret and its otpauth URI.
Beklenen<std::pair<std::string, std::string>> yeniTotp(std::string_view ad) {
  // The secret is the base32 text handed to the store; the URI carries the issuer kTotpDuzenleyen
  // and the operator's name as its label.
  auto sir = TotpSirUret();
  if (!sir) return sir.hata();
  return std::pair{*sir, OtpauthUri(kTotpDuzenleyen, ad, *sir)};
}

// A one-time password and its hash.
Beklenen<std::pair<std::string, std::string>> yeniParola() {
  // The first element is the plain password, returned once to the caller; the second is the
  // encoded hash that goes to the store.
  auto parola = TekSeferlikParola();
  if (!parola) return parola.hata();
  auto ozet = ParolaOzetle(*parola);
  if (!ozet) return ozet.hata();
  return std::pair{*parola, *ozet};
}

}  // namespace

// Built once on first use; every refusal returns this same object.
const Hata& ErrYoneticiTotpsuz() {
  static const Hata h = Hata::Yeni("yönetici için TOTP zorunlu");
  return h;
}

Beklenen<YeniOperator> OperatorOlustur(OperatorDeposu& depo, const YeniOperatorTalebi& talep, const Yapan& yapan) {
  if (Hata h = OperatorAdiGecerli(talep.ad)) return h;
  if (Hata h = GorunenAdGecerli(talep.gorunenAd)) return h;
  Operator op;
  op.ad = talep.ad;
  op.gorunenAd = talep.gorunenAd;
  op.rol = talep.rol;
  YeniOperator yeni;
  // A yonetici gets a secret even when talep.totp is false; other roles get one only when asked.
  if (talep.rol == Rol::yonetici || talep.totp) {
    auto t = yeniTotp(op.ad);
    if (!t) return t.hata();
    op.totpSirri = t->first;
    yeni.otpauth = t->second;
  }
  auto parola = yeniParola();
  if (!parola) return parola.hata();
  op.parolaOzeti = parola->second;
  yeni.parola = parola->first;
  // Ekle is the only write; if it fails, the password and secret made above are dropped without
  // being returned.
  if (Hata h = depo.Ekle(op, yapan)) return h;
  return yeni;
}

Beklenen<std::string> ParolaYenile(OperatorDeposu& depo, std::string_view ad, const Yapan& yapan) {
  auto parola = yeniParola();
  if (!parola) return parola.hata();
  if (Hata h = depo.ParolaDegistir(ad, parola->second, yapan)) return h;
  return parola->first;
}

Beklenen<std::optional<std::string>> TotpDegistir(OperatorDeposu& depo, std::string_view ad, bool acik,
                                                  const Yapan& yapan) {
  // Turning off is refused for a yonetici, so the operator is read first; a missing operator gives
  // the not-found error carrying its name.
  if (!acik) {
    auto op = depo.Bul(ad);
    if (!op) return op.hata();
    if (!*op) return Hata::Sar("", ErrOperatorYok(), ": " + std::string(ad));
    if ((*op)->rol == Rol::yonetici) return ErrYoneticiTotpsuz();
    if (Hata h = depo.TotpAyarla(ad, std::nullopt, yapan)) return h;
    return std::optional<std::string>();
  }
  // Turning on needs no lookup here: the new secret goes to TotpAyarla and its URI is returned for
  // the administrator.
  auto t = yeniTotp(ad);
  if (!t) return t.hata();
  if (Hata h = depo.TotpAyarla(ad, t->first, yapan)) return h;
  return std::optional<std::string>(t->second);
}

Hata RolAta(OperatorDeposu& depo, std::string_view ad, Rol rol, const Yapan& yapan) {
  // Only a change to yonetici needs the TOTP check; other roles go straight to RolDegistir.
  if (rol == Rol::yonetici) {
    auto op = depo.Bul(ad);
    if (!op) return op.hata();
    if (!*op) return Hata::Sar("", ErrOperatorYok(), ": " + std::string(ad));
    if (!(*op)->totpSirri) return ErrYoneticiTotpsuz();
  }
  return depo.RolDegistir(ad, rol, yapan);
}

}  // namespace yorvel::relay::hesap
