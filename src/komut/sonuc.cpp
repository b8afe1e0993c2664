/*
 * Builds the starting records of handlers: the command's two identifiers alone, or those plus Ok
 * false and an error code.
 */
#include "komut/sonuc.h"

#include <string>

namespace yorvel::komut {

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
