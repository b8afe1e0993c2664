/*
 * Carries out the drive-mapping command and the pieces of its second confirmation. sunucuEngeli
 * resolves the share's server and refuses it unless every readable address is private. The handler
 * repeats that check, and then asks the SurucuServisi whether the letter is taken. Only for a free
 * letter does it run Bagla on a background worker. Error numbers become reason words through a
 * fixed table, and share names compare by a simple case fold, so a letter already mapped to the
 * same share is reported, not mapped again.
 */
#include "komut/ag_surucu_esle/surucu.h"

#include <utility>

#include "komut/ag_tani/ag.h"
#include "komut/arka_is.h"
#include "komut/ip.h"
#include "komut/sonuc.h"
#include "protokol/katalog.h"
#include "temel/utf8.h"

namespace yorvel::komut {
namespace {

struct HataSatiri {
  std::uint32_t no;
  const char* neden;
};

// The mapping errors that have a reason word of their own.
constexpr HataSatiri kHataTablosu[] = {
    {5, "yetki_yok"},                // ERROR_ACCESS_DENIED
    {53, "yol_bulunamadi"},          // ERROR_BAD_NETPATH
    {64, "yol_bulunamadi"},          // ERROR_NETNAME_DELETED
    {67, "yol_bulunamadi"},          // ERROR_BAD_NET_NAME
    {85, "harf_kullanimda"},         // ERROR_ALREADY_ASSIGNED
    {86, "kimlik_gerekli"},          // ERROR_INVALID_PASSWORD
    {1203, "yol_bulunamadi"},        // ERROR_NO_NET_OR_BAD_PATH
    {1219, "kimlik_cakismasi"},      // ERROR_SESSION_CREDENTIAL_CONFLICT
    {1231, "ag_erisilemiyor"},       // ERROR_NETWORK_UNREACHABLE
    {1326, "kimlik_gerekli"},        // ERROR_LOGON_FAILURE
};

// The hata_kodu reported when the letter already points to another share; the table names the same
// number "harf_kullanimda".
constexpr std::uint32_t kHarfKullanimda = 85;

// Simple case folding of the scripts a share name can be written in: Basic Latin, Latin-1, Greek
// and Cyrillic, and the two signs that fold into ASCII letters (KELVIN SIGN, LONG S).
char32_t katla(char32_t c) {
  // Adds fixed offsets to capital letters: ASCII, Latin-1 and Greek capitals add 0x20 (skipping
  // U+00D7 and U+03A2), Cyrillic capitals add 0x20 or 0x50, and final sigma folds to sigma; any
  // other code point returns unchanged.
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c == 0x212A) return 'k';
  if (c == 0x017F) return 's';
  if (c == 0x00B5) return 0x03BC;
  if (c >= 0x00C0 && c <= 0x00DE && c != 0x00D7) return c + 0x20;
  if ((c >= 0x0391 && c <= 0x03A9 && c != 0x03A2)) return c + 0x20;
  if (c == 0x03C2) return 0x03C3;
  if (c >= 0x0410 && c <= 0x042F) return c + 0x20;
  if (c >= 0x0400 && c <= 0x040F) return c + 0x50;
  return c;
}

std::string_view sondakiTersBolulerSiz(std::string_view s) {
  while (!s.empty() && s.back() == '\\') s.remove_suffix(1);
  return s;
}

// An absent key and a non-text value both give "", so a missing "harf" leaves the local name as
// just ":".
std::string metinParametre(const protokol::Harita& p, const char* anahtar) {
  auto it = p.find(anahtar);
  if (it == p.end()) return {};
  const std::string* m = it->second.Metin();
  return m != nullptr ? *m : std::string();
}

protokol::Sonuc alanli(const protokol::Komut& komut, bool ok, bool eslendi, bool zaten, std::int64_t kod,
                       std::string ozet) {
  auto s = bosSonuc(komut);
  s.Ok = ok;
  s.Alanlar["eslendi"] = eslendi;
  s.Alanlar["zaten_esli"] = zaten;
  s.Alanlar["hata_kodu"] = kod;
  s.Ozet = std::move(ozet);
  return s;
}

}  // namespace

std::string surucuHataNedeni(std::uint32_t hata) {
  for (const auto& h : kHataTablosu)
    if (h.no == hata) return h.neden;
  return "hata_" + std::to_string(hata);
}

// Walks both names one UTF-8 sequence at a time and compares folded code points, so "\\SRV\Data\"
// and "\\srv\data" are the same share.
bool ayniPaylasim(std::string_view a, std::string_view b) {
  a = sondakiTersBolulerSiz(a);
  b = sondakiTersBolulerSiz(b);
  std::size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    const auto x = Utf8Oku(a, i), y = Utf8Oku(b, j);
    // Invalid bytes compare as themselves, never equal to a letter.
    const char32_t kx = x.gecersiz ? 0x110000 + static_cast<unsigned char>(a[i]) : katla(x.kod);
    const char32_t ky = y.gecersiz ? 0x110000 + static_cast<unsigned char>(b[j]) : katla(y.kod);
    if (kx != ky) return false;
    i += x.genislik;
    j += y.genislik;
  }
  // Both names must be used up, so one that is a prefix of the other, such as \\srv\a and
  // \\srv\ab, differs.
  return i == a.size() && j == b.size();
}

protokol::Sonuc agSurucuEsle(const std::shared_ptr<SurucuServisi>& servis, const BaglamPtr& baglam,
                             const protokol::Komut& komut) {
  const std::string harf = metinParametre(komut.Parametreler, "harf");
  const std::string yol = metinParametre(komut.Parametreler, "yol");
  const bool kalici = protokol::AgSurucuKalici(komut.Parametreler);
  const std::string yerel = harf + ":";

  // A letter already in use ends the command without a worker: mapped to the same share it
  // succeeds with zaten_esli set, otherwise it fails with hata_kodu 85.
  if (auto mevcut = servis->MevcutBaglanti(yerel)) {
    if (ayniPaylasim(*mevcut, yol)) return alanli(komut, true, false, true, 0, harf + ": zaten bu paylaşıma bağlı");
    auto s = alanli(komut, false, false, false, kHarfKullanimda, harf + ": başka bir paylaşıma bağlı");
    s.Hata = "harf_kullanimda";
    return s;
  }
  if (yerel.find('\0') != std::string::npos || yol.find('\0') != std::string::npos)
    return hataliSonuc(komut, "gecersiz_parametre");

  // The worker holds its own copies and the service; when the context ends first it finishes on
  // its own and its answer is dropped.
  auto sonuc = arkadaBekle<std::uint32_t>(baglam, "ağ sürücüsü", [servis, yerel, yol, kalici] {
    return Beklenen<std::uint32_t>(servis->Bagla(yerel, yol, kalici));
  });
  // Without an answer, whether the context has ended decides between a time-out and a worker that
  // never started.
  if (!sonuc) {
    if (baglam->Bitti()) return hataliSonuc(komut, "zaman_asimi");
    return hataliSonuc(komut, "esleme_baslatilamadi");  // the system gave no worker thread
  }
  // Zero from Bagla is success; any other number becomes hata_kodu and, through the table, the
  // Hata word, e.g. 1326 gives "kimlik_gerekli".
  if (*sonuc == 0)
    return alanli(komut, true, true, false, 0, harf + ": paylaşıma bağlandı" + (kalici ? " (kalıcı)" : ""));
  auto s = alanli(komut, false, false, false, *sonuc,
                  harf + ": eşlenemedi (Windows hata " + std::to_string(*sonuc) + ")");
  s.Hata = surucuHataNedeni(*sonuc);
  return s;
}

std::string sunucuEngeli(AgServisi* ag, const BaglamPtr& baglam, std::string_view yol) {
  // "\\sunucu\paylasim": the server is what stands between the two leading backslashes and the next.
  if (yol.substr(0, 2) == "\\\\") yol.remove_prefix(2);
  // The server is cut at the first backslash after the prefix, lower-cased in ASCII and stripped
  // of trailing dots, e.g. "\\FS01.corp.\veri" gives "fs01.corp".
  std::string sunucu(yol.substr(0, yol.find('\\')));
  for (char& c : sunucu) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 0x20 : c);
  while (!sunucu.empty() && sunucu.back() == '.') sunucu.pop_back();
  if (sunucu.empty()) return "sunucu_bulunamadi";

  std::vector<std::string> adresler;
  // Windows reads "fe80--1s4.ipv6-literal.net" as an IPv6 address itself ('-' for ':', 's' before the
  // zone), without asking any resolver.
  constexpr std::string_view kIPv6Sonek = ".ipv6-literal.net";
  if (sunucu.size() > kIPv6Sonek.size() && sunucu.ends_with(kIPv6Sonek)) {
    std::string adres = sunucu.substr(0, sunucu.size() - kIPv6Sonek.size());
    if (adres.find('s') != std::string::npos) return "sunucu_yasak";  // a zone: link-local only
    // Once the zone check has passed, only dashes need turning into colons, e.g.
    // "fd00--1.ipv6-literal.net" becomes "fd00::1"; a result IPCoz rejects counts as not found.
    for (char& c : adres) c = c == '-' ? ':' : c;
    if (!IPCoz(adres)) return "sunucu_bulunamadi";
    adresler.push_back(adres);
  } else if (IPCoz(sunucu)) {
    adresler.push_back(sunucu);
  } else {
    // Only a real name needs the resolver; without an AgServisi such a server counts as
    // unresolvable, not as allowed.
    if (ag == nullptr) return "sunucu_bulunamadi";
    auto cozulen = ag->Coz(baglam, sunucu);
    if (!cozulen) return "sunucu_bulunamadi";
    adresler = std::move(*cozulen);
  }
  bool internet = false, ic = false;
  for (const auto& metin : adresler) {
    const auto ip = IPCoz(metin);
    if (!ip) continue;
    if (ip->GeriDongu() || ip->YerelBaglanti() || ip->CokluYayin() || ip->Belirsiz() || ip->Ustveri())
      return "sunucu_yasak";
    if (ip->Ozel())
      ic = true;
    else
      internet = true;
  }
  if (internet) return "sunucu_internette";
  return ic ? "" : "sunucu_bulunamadi";
}

std::string agSurucuKonusu(const protokol::Harita& parametreler) {
  return metinParametre(parametreler, "yol") + " -> " + metinParametre(parametreler, "harf") + ":";
}

std::string agSurucuSorusu(const protokol::Harita& parametreler) {
  const bool kalici = protokol::AgSurucuKalici(parametreler);
  return "Vori destek isteği\n\n" + metinParametre(parametreler, "yol") +
         " ağ paylaşımı bilgisayarınıza " + metinParametre(parametreler, "harf") + ": sürücüsü olarak bağlanacak (" +
         (kalici ? "kalıcı: sonraki oturumlarınızda da bağlanır" : "yalnız bu oturum için") +
         "). Windows bu sunucuya sizin ağ kimliğinizle bağlanır.\n\nBağlantıyı onaylıyor musunuz?";
}

// A missing AgServisi is passed on as null, which sunucuEngeli answers with "sunucu_bulunamadi"
// for any server given by name.
std::string agSurucuEngeli(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k) {
  if (!y.servisler().Al<SurucuServisi>()) return "desteklenmiyor";
  return sunucuEngeli(y.servisler().Al<AgServisi>().get(), b, metinParametre(k.Parametreler, "yol"));
}

namespace {

std::vector<protokol::Sonuc> agSurucuEsleIsle(Yurutucu& y, const BaglamPtr& b, const protokol::Komut& k) {
  auto servis = y.servisler().Al<SurucuServisi>();
  if (!servis) return {hataliSonuc(k, "desteklenmiyor")};
  // Checked again here: the executor may run the command without the session's question.
  const std::string engel = sunucuEngeli(y.servisler().Al<AgServisi>().get(), b, metinParametre(k.Parametreler, "yol"));
  if (!engel.empty()) return {hataliSonuc(k, engel)};
  return {agSurucuEsle(servis, b, k)};
}

const IkinciOnay agSurucuOnayi{&agSurucuKonusu, &agSurucuSorusu, "esleme_reddedildi", &agSurucuEngeli};

}  // namespace

// Pairs the handler with a service set-up built on YerelSurucuServisi and with the confirmation
// defined above.
const KomutGirdisi agSurucuEsleKomutu{&agSurucuEsleIsle, &servisKur<SurucuServisi, &YerelSurucuServisi>,
                                      &agSurucuOnayi};

}  // namespace yorvel::komut
