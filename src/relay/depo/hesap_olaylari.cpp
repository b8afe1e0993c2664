/*
 * Builds the audit events for operator and token changes as DenetimOlayi values. Each event holds
 * the acting operator's name and address, an action name, the operator concerned as subject, an
 * empty device field and a map of details. Role, password and TOTP changes share the action
 * "operator-degisti" and differ by the "degisen" detail. totpBaglami gives the context string that
 * ties an encrypted TOTP secret to one operator.
 */
#include "relay/depo/hesap_olaylari.h"

namespace yorvel::relay {

using denetim::DenetimOlayi;

DenetimOlayi operatorEklendiOlayi(const hesap::Yapan& yapan, const hesap::Operator& op) {
  // Only whether a TOTP secret is set is recorded, as "evet" or "hayir", not the secret.
  return {yapan.ad, yapan.adres, "operator-eklendi", op.ad, "",
          {{"rol", hesap::RolAdi(op.rol)}, {"gorunen_ad", op.gorunenAd}, {"totp", op.totpSirri ? "evet" : "hayir"}}};
}

DenetimOlayi operatorSilindiOlayi(const hesap::Yapan& yapan, std::string_view ad) {
  return {yapan.ad, yapan.adres, "operator-silindi", std::string(ad), "", {}};
}

DenetimOlayi rolDegistiOlayi(const hesap::Yapan& yapan, std::string_view ad, hesap::Rol rol) {
  return {yapan.ad, yapan.adres, "operator-degisti", std::string(ad), "",
          {{"degisen", "rol"}, {"rol", hesap::RolAdi(rol)}}};
}

DenetimOlayi parolaDegistiOlayi(const hesap::Yapan& yapan, std::string_view ad) {
  return {yapan.ad, yapan.adres, "operator-degisti", std::string(ad), "", {{"degisen", "parola"}}};
}

DenetimOlayi totpDegistiOlayi(const hesap::Yapan& yapan, std::string_view ad, bool yeni) {
  return {yapan.ad, yapan.adres, "operator-degisti", std::string(ad), "",
          {{"degisen", "totp"}, {"totp", yeni ? "yeni" : "kapali"}}};
}

DenetimOlayi jetonOlusturulduOlayi(const hesap::Yapan& yapan, std::string_view ad,
                                   const std::optional<Saat::DuvarAni>& bitis) {
  DenetimOlayi olay{yapan.ad, yapan.adres, "jeton-olusturuldu", std::string(ad), "", {}};
  // The expiry is floored to whole seconds before formatting, so its fraction is zero. When there
  // is no expiry, the detail is left out.
  if (bitis) olay.ayrintilar["bitis"] = denetim::ZamanMetni(std::chrono::floor<std::chrono::seconds>(*bitis));
  return olay;
}

DenetimOlayi jetonlarIptalOlayi(const hesap::Yapan& yapan, std::string_view ad, int sayi) {
  return {yapan.ad, yapan.adres, "jeton-iptal-edildi", std::string(ad), "", {{"sayi", std::to_string(sayi)}}};
}

DenetimOlayi jetonIlkKullanildiOlayi(const std::string& ad, std::string_view adres) {
  // The token's owner is both the actor and the subject, together with the address the first use
  // came from.
  return {ad, std::string(adres), "jeton-ilk-kullanildi", ad, "", {}};
}

// For example, the operator "admin" gives "totp:admin", which is used as baglam for GizliSifrele
// and GizliCoz.
std::string totpBaglami(std::string_view ad) { return "totp:" + std::string(ad); }

}  // namespace yorvel::relay
