/*
 * Builds the command registry once. The list file is expanded twice: first to declare each
 * folder's entry, then into an array of pointers in list order. Each entry is then joined by index
 * with the catalogue's name and dialog flag. Look-ups, capabilities and the service set all walk
 * that one vector.
 */
#include "komut/defter.h"

#include <iterator>

#include "protokol/katalog.h"

namespace yorvel::komut {

// Each command's folder defines its entry; the list names them all.
#define KOMUT(ad, kok, ...) extern const KomutGirdisi kok##Komutu;
#include "protokol/komut_listesi.def"
#undef KOMUT

namespace {

// In the list's order, which is also the catalogue's.
const KomutGirdisi* const kGirdiler[] = {
#define KOMUT(ad, kok, ...) &kok##Komutu,
#include "protokol/komut_listesi.def"
#undef KOMUT
};
// Guards the index join below: the list and the catalogue must hold the same number of commands.
static_assert(std::size(kGirdiler) == protokol::kKomutSayisi);

std::vector<KomutKaydi> kayitlariKur() {
  const auto& katalog = protokol::KomutKatalogu();
  std::vector<KomutKaydi> kayitlar;
  kayitlar.reserve(katalog.size());
  for (std::size_t i = 0; i < katalog.size(); ++i) {
    kayitlar.push_back({*kGirdiler[i], katalog[i].ad, katalog[i].pencereGerekir});
  }
  return kayitlar;
}

}  // namespace

const std::vector<KomutKaydi>& KomutKayitlari() {
  // Built on the first call; after that the rows and their addresses stay fixed.
  static const std::vector<KomutKaydi> kayitlar = kayitlariKur();
  return kayitlar;
}

const KomutKaydi* KomutKaydiBul(std::string_view ad) {
  for (const auto& k : KomutKayitlari()) {
    if (k.ad == ad) return &k;
  }
  return nullptr;
}

std::vector<std::string> Yetenekler(bool pencereVar) {
  std::vector<std::string> liste;
  for (const auto& k : KomutKayitlari()) {
    if (!k.pencereGerekir || pencereVar) liste.emplace_back(k.ad);
  }
  return liste;
}

Servisler YerelServisler() {
  Servisler s;
  for (const auto& k : KomutKayitlari()) {
    if (k.yerelServisKur != nullptr) k.yerelServisKur(s);
  }
  return s;
}

}  // namespace yorvel::komut
