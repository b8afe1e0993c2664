/*
 * Turns the answers of a PostaOkuyucu into the one record of the mail-client command.
 * postaIstemciTani asks the reader for the classic client's keys in order, then the new client's
 * folder and, only if that is absent, its key, then every profile key, the mail-link handler and
 * the cache size. It folds each present, absent or unreadable answer into a field and into a
 * one-line summary. PostaIstemciSozcugu and OstDosyasiMi are also used by the platform readers, to
 * name the handler and to pick cache files.
 */
#include "komut/posta_istemci_tani/posta.h"

#include <algorithm>

#include "komut/sonuc.h"
#include "temel/metin.h"

namespace yorvel::komut {
namespace {

// substr(0, n) is safe for a short `s`; it returns all of `s`, which then fails the comparison.
bool basliyor(std::string_view s, std::string_view onek) { return s.substr(0, onek.size()) == onek; }

// Only the four words of postaIstemciTani have labels; "bilinmiyor" falls to the last one.
const char* turEtiketi(std::string_view tur) {
  if (tur == "klasik") return "klasik Outlook";
  if (tur == "yeni") return "yeni Outlook";
  if (tur == "ikisi") return "klasik + yeni Outlook";
  if (tur == "yok") return "Outlook bulunamadı";
  return "Outlook kurulumu okunamadı";
}

}  // namespace

std::string PostaIstemciSozcugu(std::string_view isleyici) {
  std::string s(Kirp(isleyici));
  // Lowercases ASCII letters only; other bytes pass through unchanged.
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (s.empty()) return "yok";
  // The checks run in order and the first match wins. For example, "  Outlook.URL.mailto.15 " is
  // trimmed and lowercased to "outlook.url.mailto.15" and gives "klasik".
  if (s.find("outlookforwindows") != std::string::npos) return "yeni";
  if (basliyor(s, "olk.") || s == "olk") return "yeni";
  if (basliyor(s, "outlook.url") || basliyor(s, "outlook.exe") || basliyor(s, "outlook.mailto")) return "klasik";
  if (s.find("thunderbird") != std::string::npos) return "thunderbird";
  return "diger";
}

bool OstDosyasiMi(std::string_view ad) {
  // Case-sensitive, so "a.OST" does not match, while the four-byte name ".ost" does.
  return ad.size() >= 4 && ad.substr(ad.size() - 4) == ".ost";
}

protokol::Sonuc postaIstemciTani(PostaOkuyucu& okuyucu, const protokol::Komut& komut) {
  bool klasik = false, klasikOkunamadi = false;
  // The loop stops at the first key found. A failure on an earlier key still sets klasikOkunamadi,
  // but classic wins once any key is present.
  for (int i = 0; i < kKlasikOutlookAnahtari && !klasik; ++i) {
    const auto y = okuyucu.KlasikOutlook(i);
    klasik = y.var;
    if (!y.var && y.okunamadi) klasikOkunamadi = true;
  }

  const auto klasor = okuyucu.YeniOutlookKlasoru();
  bool yeni = klasor.var, yeniOkunamadi = klasor.okunamadi;
  // The key is read only when the folder is absent. An unreadable folder keeps yeniOkunamadi set
  // even if the key then reads as absent.
  if (!klasor.var) {
    const auto anahtar = okuyucu.YeniOutlookAnahtari();
    yeni = anahtar.var;
    if (!anahtar.var && anahtar.okunamadi) yeniOkunamadi = true;
  }

  std::string tur;
  if (klasik && yeni) tur = "ikisi";
  else if (klasik) tur = "klasik";
  else if (yeni) tur = "yeni";
  else if (klasikOkunamadi || yeniOkunamadi) tur = "bilinmiyor";
  else tur = "yok";

  std::uint64_t profil = 0;
  bool profilOkunamadi = false;
  // Takes the largest count, not the sum: keys reading 2, 0, 1 and 0 give 2. Unreadable keys are
  // skipped but flagged.
  for (int i = 0; i < kPostaProfilAnahtari; ++i) {
    const auto p = okuyucu.ProfilSayisi(i);
    if (p.okunamadi) profilOkunamadi = true;
    else profil = std::max(profil, p.sayi);
  }

  const auto mailto = okuyucu.MailtoIsleyicisi();
  const std::string istemci = mailto.okunamadi ? "bilinmiyor" : PostaIstemciSozcugu(mailto.metin);

  const auto ost = okuyucu.OstToplamBayt();
  // Integer division floors: 1,572,864 bytes report as 1 MB, and an unreadable size reports as 0
  // with its flag.
  const std::uint64_t ostMb = ost.okunamadi ? 0 : ost.sayi / 1048576;

  auto s = bosSonuc(komut);
  s.Ok = true;
  s.Alanlar["outlook_turu"] = tur;
  s.Alanlar["profil_sayisi"] = static_cast<std::int64_t>(profil);
  s.Alanlar["profil_bilinmiyor"] = profilOkunamadi;
  s.Alanlar["varsayilan_istemci"] = istemci;
  s.Alanlar["onbellek_mb"] = static_cast<std::int64_t>(ostMb);
  s.Alanlar["onbellek_bilinmiyor"] = ost.okunamadi;
  std::string ozet = std::string("Posta istemcisi: ") + turEtiketi(tur) + " · profil: " + std::to_string(profil);
  if (profilOkunamadi) ozet += " (kısmen okunamadı)";
  ozet += " · mailto: " + istemci + " · OST: " + std::to_string(ostMb) + " MB";
  if (ost.okunamadi) ozet += " (okunamadı)";
  s.Ozet = kisaltMetin(ozet);
  return s;
}

const KomutGirdisi postaIstemciTaniKomutu{&servisleIsle<PostaOkuyucu, &postaIstemciTani>,
                                          &servisKur<PostaOkuyucu, &YerelPostaOkuyucu>};

}  // namespace yorvel::komut
