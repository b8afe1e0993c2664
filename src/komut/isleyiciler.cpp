/*
 * Maps a command name to its handler through a static table built on first use. It also makes the
 * bare and the failed result records that handlers start from, each carrying the command's session
 * and command identifiers.
 */
#include "komut/isleyiciler.h"

#include <map>
#include <string_view>

namespace yorvel::komut {

Isleyici IsleyiciBul(std::string_view komutAdi) {
  // Adding a command: its handler file, and one line here.
  static const std::map<std::string_view, Isleyici> tablo = {
      {"sistem_bilgisi", &sistemBilgisiIsle},
      {"ag_tani", &agTaniIsle},
  };
  const auto it = tablo.find(komutAdi);
  // An unknown name gives null, not an error.
  return it == tablo.end() ? nullptr : it->second;
}

protokol::Sonuc bosSonuc(const protokol::Komut& komut) {
  protokol::Sonuc s;
  s.OturumID = komut.OturumID;
  s.KomutID = komut.KomutID;
  return s;
}

protokol::Sonuc hataliSonuc(const protokol::Komut& komut, std::string_view kod) {
  auto s = bosSonuc(komut);
  s.Ok = false;
  s.Hata = std::string(kod);
  return s;
}

}  // namespace yorvel::komut
